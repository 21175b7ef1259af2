// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMenuBar;
class QVBoxLayout;

namespace scrivlet {

class EditorToolbar;

// The top-level widget of an editor window: our own header with the document's title (window
// managers' title bars cannot hold widgets, and later the title is where the picture is renamed),
// the toolbar under it, and the content (canvas, playback bar) filling the rest.
//
// The window keeps a fixed light palette, so the toolbar's black percentage and its template
// pictures stay readable on dark desktop themes.
//
// Closing by the window manager asks first (closeRequested); the window only goes once its owner
// says so.
class EditorWindowWidget : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindowWidget(QWidget* parent = nullptr);
    ~EditorWindowWidget() override;

    EditorToolbar* toolbar() const { return m_toolbar; }
    QLabel* titleLabel() const { return m_titleLabel; }
    // Shows `title` in the header and as the window manager's title.
    void setTitle(const QString& title);

    void setContentView(QWidget* content);
    QWidget* contentView() const { return m_content.data(); }

    // Puts the application's menu bar above the title. Alt alone never opens it in an editor
    // window: Alt is the key of drag-out mode there.
    void setApplicationMenuBar(QMenuBar* menuBar);

    // Called instead of closing when the window manager (or close()) asks the window to close;
    // without one the window closes at once.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    // Closes the window for good, asking nobody.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    EditorToolbar* m_toolbar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QVBoxLayout* m_header = nullptr;
    QPointer<QWidget> m_content;
    std::function<void()> m_closeHandler;
    bool m_closing = false;
};

} // namespace scrivlet
