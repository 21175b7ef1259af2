// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QWidget;

namespace scrivlet {

class OnboardingShortcutView;
class OnboardingWindow;
class UserDefaults;

// The welcome window shown at launch: three tiles that start the area capture, the window
// capture and the clipboard capture, a box that decides whether it opens at the next launch
// ("userWantsOnboardingHidden", stored inverted), a close button and, when the installation names
// one, a link to the companion mobile app's store page.
//
// The controller belongs to its window and goes with it when it closes.
class OnboardingWindowController final : public QObject {
    Q_OBJECT
public:
    // The shortcut texts shown under the tiles.
    struct ShortcutTexts {
        QString crosshair;
        QString window;
        QString clipboard;
    };
    // Sends an application command ("crosshairSnapshot", ...).
    using Perform = std::function<void(const QString& action)>;

    // Makes the window, not shown yet; `willClose` runs when it closes.
    OnboardingWindowController(UserDefaults& defaults, const ShortcutTexts& shortcuts,
                               Perform perform, std::function<void(QWidget*)> willClose);
    ~OnboardingWindowController() override;

    OnboardingWindow* window() const { return m_window; }

    void closeButtonPressed();
    void showWindowButtonPressed();
    void openMobileDownloadLink();

    OnboardingShortcutView* crosshairView() const { return m_crosshair; }
    OnboardingShortcutView* windowSnapshotView() const { return m_windowSnapshot; }
    OnboardingShortcutView* clipboardView() const { return m_clipboard; }
    QCheckBox* showWindowButton() const { return m_showWindow; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* okButton() const { return m_ok; }

private:
    OnboardingShortcutView* addTile(const QString& picture, const QString& title,
                                    const QString& shortcut, const QString& action);
    QWidget* makeMobileAppView();

    UserDefaults& m_defaults;
    Perform m_perform;
    OnboardingWindow* m_window = nullptr;
    OnboardingShortcutView* m_crosshair = nullptr;
    OnboardingShortcutView* m_windowSnapshot = nullptr;
    OnboardingShortcutView* m_clipboard = nullptr;
    QCheckBox* m_showWindow = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace scrivlet
