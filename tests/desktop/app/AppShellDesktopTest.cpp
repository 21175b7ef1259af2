// SPDX-License-Identifier: GPL-3.0-or-later
// The application's real start-up on a real desktop, seen as a user sees it: its icon docks in
// the tray, a system-wide shortcut starts a capture, the picture opens in an editor window with
// the menu bar, and the app mode keeps the windows out of the taskbar or brings them back.
// Only the screen-capture tool is a stand-in, which "captures" a prepared picture.
#include "app/AppDelegate.h"

#include "../platform/DesktopTestSupport.h"
#include "XTestClient.h"
#include "app/AppConstants.h"
#include "app/menu/MainMenu.h"
#include "editor/Tool.h"
#include "editor/canvas/CanvasView.h"
#include "editor/text/TextEditingView.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/marks/Text.h"
#include "platform/framework/document/DocumentBase.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingTestSupport.h"
#include "support/SettingsGuard.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::waitUntil;
using test::xdotool;

namespace {

// Upper limit in ms for each wait on the real desktop.
constexpr int kWaitMs = 10000;

class AppShellDesktopTest : public testing::Test {
    // First, so the settings go back after everything that could still write them: the windows
    // count their openings and the share actions write their toolbar flags.
    test::SettingsGuard m_storedSettings{test::toolbarActionKeys()
                                         << RatingPrompt::screenshotCounterKey
                                         << RatingPrompt::alreadyAskedKey};

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // The settings live in a file in the temporary home, so nothing touches the user's real
        // settings.
        m_defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("d.plist")));
        // Neither the one-time notice nor the welcome window stands in front.
        m_defaults->setValue(app::keys::shownRenamedAppMessage, Value(true));
        m_defaults->setValue(app::keys::userWantsOnboardingHidden, Value(true));
        m_defaults->setValue(app::keys::userWantsOnboardingHidden, Value(true));
        // The tool is written before launch(), which passes its path to the delegate.
        writeCaptureTool();
    }

    void TearDown() override
    {
        // The delegate is destroyed first, then the documents are closed.
        m_delegate.reset();
        DocumentController& documents = DocumentController::shared();
        while (!documents.documents().empty())
            documents.documents().front()->close();
        // Runs pending deleteLater deletions now, since no event loop pass comes before the tray
        // goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The desktop goes back to having no tray, as the other tests expect.
        m_tray.reset();
        EXPECT_TRUE(waitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
    }

    // A capture tool that notes its arguments and "captures" a prepared picture.
    void writeCaptureTool()
    {
        // A 120 x 80 dark cyan picture, used as both the captured screen and the file openPicture
        // opens.
        const QString picture = m_home.filePath(QStringLiteral("screen.png"));
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture));
        m_arguments = m_home.filePath(QStringLiteral("arguments"));
        m_tool = m_home.filePath(QStringLiteral("capture tool"));
        QFile script(m_tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line into the arguments file, then loops so
        // $last holds the final argument and copies the picture there. With -o, -i and a path, the
        // file gets three lines and the picture lands at that path.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                    "for last; do :; done\ncp '%2' \"$last\"\n")
                         .arg(m_arguments, picture)
                         .toUtf8());
        script.close();
        // Owner-only read, write and run permissions let it run directly. The space in its name
        // means the path must be passed whole.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Starts the application on a desktop with a tray, as a login would.
    void launch()
    {
        // The client takes the tray role. The wait makes sure Qt sees a tray before the
        // application creates its icon.
        m_tray = std::make_unique<test::XTestClient>();
        m_tray->becomeTray();
        ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        AppDelegate::Environment environment;
        environment.defaults = m_defaults.get();
        environment.captureTool = m_tool;
        // Records each usage event name the application reports.
        environment.track = [this](const QString& event) { m_events << event; };
        // Only when this is set before launch() does the delegate get a factory that makes no
        // recorder.
        if (m_withoutRecorder)
            environment.makeRecorder = [](ScreenRecorder::Completion) {
                return std::unique_ptr<ScreenRecorder>();
            };
        m_delegate = std::make_unique<AppDelegate>(environment);
        m_delegate->applicationDidFinishLaunching();
    }

    QStringList toolArguments() const
    {
        QFile file(m_arguments);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty entry after the trailing newline. A file that cannot be
        // opened (the tool never ran) gives an empty list.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static EditorWindowWidget* shownEditorWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<EditorWindowWidget*>(widget);
            if (window && window->isVisible())
                return window;
        }
        return nullptr;
    }

    // Opens a picture as the desktop would hand it over, and waits for its window.
    EditorWindowWidget* openPicture()
    {
        m_delegate->applicationOpenFiles({m_home.filePath(QStringLiteral("screen.png"))});
        EditorWindowWidget* window = nullptr;
        // The predicate keeps the window it found; if the wait times out, nullptr is returned.
        EXPECT_TRUE(waitUntil([&] { return (window = shownEditorWindow()) != nullptr; }, kWaitMs));
        return window;
    }

    QTemporaryDir m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    QString m_tool;
    QString m_arguments;
    QStringList m_events;
    std::unique_ptr<test::XTestClient> m_tray;
    std::unique_ptr<AppDelegate> m_delegate;
    // A program that cannot make a recorder.
    bool m_withoutRecorder = false;
};

} // namespace

TEST_F(AppShellDesktopTest, TheIconDocksAndTheCaptureShortcutOpensAnEditorWithTheMenuBar)
{
    launch();
    ASSERT_TRUE(waitUntil([&] { return !m_tray->dockRequests().empty(); }, kWaitMs))
        << "the application's icon asks the tray to dock it";

    // Shift-Ctrl-5, pressed while another program would have the focus, with Num Lock on.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    EditorWindowWidget* window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = shownEditorWindow()) != nullptr; }, kWaitMs))
        << "the capture opens in an editor window";
    // Exactly one event: a crosshair capture.
    EXPECT_EQ(m_events, QStringList{"capture-crosshair"});
    ASSERT_EQ(toolArguments().size(), 3);
    EXPECT_EQ(toolArguments().mid(0, 2), (QStringList{"-o", "-i"})) << "an area capture";

    // The window's menu bar; a click on Help opens the Help menu.
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* help = nullptr;
    for (QAction* title : bar->actions()) {
        // The Help menu is found by object name, not by its visible title.
        if (title->menu() && title->menu()->objectName() == MainMenu::helpMenuName)
            help = title->menu();
    }
    ASSERT_NE(help, nullptr) << "the menu bar has the Help menu";
    // Clicking before the bar is shown and the window active could miss the title, so the test
    // waits for both.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && window->isActiveWindow(); }, kWaitMs));
    QAction* helpTitle = help->menuAction();
    // The middle of the Help title in screen coordinates, the form xdotool needs.
    const QPoint at = bar->mapToGlobal(bar->actionGeometry(helpTitle).center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return help->isVisible(); }, kWaitMs));
    QStringList items;
    for (const QAction* action : help->actions())
        items << action->text();
    // The empty text is the separator.
    EXPECT_EQ(items, (QStringList{"Send Feedback", "Scrivlet Website", "", "Pro Tips"}));
    EXPECT_NE(help->actions().back()->menu(), nullptr) << "with the pro tips as its submenu";
    // Closes the menu so it does not hold input into TearDown.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

TEST_F(AppShellDesktopTest, TrayOnlyKeepsWindowsOutOfTheTaskbarUntilTheModeChanges)
{
    m_defaults->setValue(app::keys::applicationType, Value(qint64(1)));
    launch();
    EditorWindowWidget* window = openPicture();
    ASSERT_NE(window, nullptr);
    // The X11 id of the editor's native window, which the tray client checks for the skip-taskbar
    // state.
    const auto id = xcb_window_t(window->winId());
    EXPECT_TRUE(waitUntil([&] { return m_tray->skipsTaskbar(id); }, kWaitMs))
        << "tray only: the editor window is not in the taskbar";

    // The mode changes while the application runs, without a relaunch.
    m_defaults->setValue(app::keys::applicationType, Value(qint64(2)));
    EXPECT_TRUE(waitUntil([&] { return !m_tray->skipsTaskbar(id); }, kWaitMs))
        << "leaving tray-only brings the window back into the taskbar";
}

TEST_F(AppShellDesktopTest, TheDefaultModeListsWindowsInTheTaskbar)
{
    launch();
    EditorWindowWidget* window = openPicture();
    ASSERT_NE(window, nullptr);
    // There is no state change to wait for, so settle lets pending events run before the absence
    // is checked.
    test::settle();
    EXPECT_FALSE(m_tray->skipsTaskbar(xcb_window_t(window->winId())));
}

namespace {

// The visible message box on `window`, if any, whose text holds `text`.
QMessageBox* shownAlert(QWidget* window, const QString& text)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible() && box->text().contains(text))
            return box;
    }
    return nullptr;
}

} // namespace

TEST_F(AppShellDesktopTest, AFileThatCannotBeOpenedLeavesTheCaptureAndAnAlertNamesIt)
{
    launch();
    EditorWindowWidget* window = openPicture();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, kWaitMs));
    const auto open = DocumentController::shared().documents().front();

    // This file does not exist in the temporary home.
    m_delegate->applicationOpenFiles({m_home.filePath(QStringLiteral("gone.png"))});
    QMessageBox* alert = nullptr;
    // The alert names the file inside curly quotes.
    ASSERT_TRUE(waitUntil(
        [&] { return (alert = shownAlert(window, QStringLiteral("“gone.png”"))) != nullptr; },
        kWaitMs))
        << "an alert on the capture's window names the file";
    EXPECT_EQ(alert->informativeText(), QStringLiteral("There is no such file."));
    // The failed open neither adds a document nor replaces the open one.
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    EXPECT_EQ(DocumentController::shared().documents().front(), open);
    EXPECT_TRUE(window->isVisible());

    // Return answers it, and the capture is still there to work on.
    ASSERT_TRUE(waitUntil([&] { return alert->isActiveWindow(); }, kWaitMs));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return shownAlert(window, "“gone.png”") == nullptr; }, kWaitMs));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(open->isClosed());
}

TEST_F(AppShellDesktopTest, RecordScreenWithoutARecorderKeepsTheCaptureAndSaysSo)
{
    m_withoutRecorder = true;
    launch();
    EditorWindowWidget* window = openPicture();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, kWaitMs));
    const auto open = DocumentController::shared().documents().front();

    // Shift-Ctrl-8, the recording shortcut.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+8")});
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (alert = shownAlert(window, QStringLiteral("Screen recording is not "
                                                              "available."))) != nullptr;
        },
        kWaitMs));
    EXPECT_FALSE(open->isClosed()) << "the capture was not closed for a recording that never came";
    EXPECT_TRUE(window->isVisible());
    // Closed directly so no message box is left for TearDown.
    alert->close();
}

TEST_F(AppShellDesktopTest, UndoAndRedoKeysReachTheCanvasAndATextKeepsItsOwnHistory)
{
    launch();
    EditorWindowWidget* window = openPicture();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, kWaitMs));
    const auto open = DocumentController::shared().documents().front();
    auto* document = dynamic_cast<Document*>(open.get());
    auto* editor = dynamic_cast<EditorDocumentWindow*>(open->windowControllers().front().get());
    auto* canvas = window->findChild<CanvasView*>();
    ASSERT_TRUE(document && editor && canvas);
    // The document's mark count, read again on each call.
    const auto marks = [&] { return document->graphics().size(); };
    // Turns a point local to the canvas into global screen coordinates, as strings for xdotool.
    const auto at = [&](int x, int y) {
        const QPoint p = canvas->mapToGlobal(QPoint(x, y));
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };

    // An arrow dragged on the canvas (the first tool), then the keys, the canvas having focus.
    xdotool(QStringList{"mousemove"} + at(10, 10) + QStringList{"mousedown", "1"});
    xdotool(QStringList{"mousemove"} + at(25, 20));
    xdotool(QStringList{"mousemove"} + at(45, 30) + QStringList{"mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return marks() == 1; }, kWaitMs)) << "the arrow is drawn";
    QAction* undo = m_delegate->mainMenu()->undoMenuItem();
    EXPECT_TRUE(undo->isEnabled());
    // The menu title names what would be undone.
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Add "))) << undo->text().toStdString();

    const struct {
        const char* keys;
        size_t marks;
    } steps[] = {{"ctrl+z", 0}, {"ctrl+shift+z", 1}, {"ctrl+z", 0}, {"ctrl+y", 1}};
    for (const auto& step : steps) {
        xdotool({QStringLiteral("key"), QString::fromLatin1(step.keys)});
        EXPECT_TRUE(waitUntil([&] { return marks() == step.marks; }, kWaitMs)) << step.keys;
    }

    // A text being edited takes back its own typing; the document keeps its marks.
    editor->windowController().setCurrentTool(Tool::Text);
    xdotool(QStringList{"mousemove"} + at(60, 50) + QStringList{"click", "1"});
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<TextEditingView*>(QApplication::focusWidget()) != nullptr; },
        kWaitMs))
        << "the new text is being edited";
    // The new text is the last mark.
    auto* text = dynamic_cast<Text*>(document->graphics().back().get());
    ASSERT_NE(text, nullptr);
    // What the new text holds before typing. Undo returns to this, not to an empty string.
    const QString placeholder = text->contents();
    xdotool({QStringLiteral("type"), QStringLiteral("abc")});
    ASSERT_TRUE(waitUntil([&] { return text->contents() == QStringLiteral("abc"); }, kWaitMs));
    const struct {
        const char* keys;
        QString contents;
    } typing[] = {{"ctrl+z", placeholder},
                  {"ctrl+y", QStringLiteral("abc")},
                  {"ctrl+z", placeholder},
                  {"ctrl+shift+z", QStringLiteral("abc")}};
    for (const auto& step : typing) {
        xdotool({QStringLiteral("key"), QString::fromLatin1(step.keys)});
        EXPECT_TRUE(waitUntil([&] { return text->contents() == step.contents; }, kWaitMs))
            << step.keys << ": " << text->contents().toStdString();
        // The arrow and the text both stay, so undoing typing never removes a mark.
        EXPECT_EQ(marks(), 2u) << step.keys;
    }
}
