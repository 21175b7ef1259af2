// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QActionGroup;
class QStackedWidget;
class QWidget;

namespace scrivlet {

class PreferencesPane;

// The preferences window: one toolbar button per pane, in the order the panes are given, and the
// chosen pane's page below. The window and its panes are made when it is first shown, so start-up
// pays nothing for them; from then on they live as long as the controller.
//
// Main thread only.
class PreferencesWindowController {
public:
    // Makes the panes, in toolbar order; each is a widget that the window takes.
    using MakePanes = std::function<std::vector<PreferencesPane*>()>;

    explicit PreferencesWindowController(MakePanes makePanes);
    ~PreferencesWindowController();
    PreferencesWindowController(const PreferencesWindowController&) = delete;
    PreferencesWindowController& operator=(const PreferencesWindowController&) = delete;

    // The window, made with its panes on the first call; the first pane is chosen.
    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    const std::vector<PreferencesPane*>& panes();
    // Shows the pane with `identifier`; false when there is none.
    bool selectPane(const QString& identifier);
    PreferencesPane* selectedPane() const;

private:
    void loadWindow();

    MakePanes m_makePanes;
    std::unique_ptr<QWidget> m_window;
    QStackedWidget* m_pages = nullptr;
    QActionGroup* m_buttons = nullptr;
    std::vector<PreferencesPane*> m_panes;
};

} // namespace scrivlet
