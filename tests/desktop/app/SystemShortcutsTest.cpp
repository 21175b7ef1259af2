// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemShortcuts.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/preferences/ShortcutRecorder.h"
#include "platform/framework/responder/Responder.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/hotkeys/GlobalShortcutBackend.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include "../platform/DesktopTestSupport.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::settle;
using test::waitUntil;
using test::xdotool;

namespace {

// Stands in as the application delegate at the end of the responder chain. It claims every action
// and records each one it performs with its sender, in order, so a test can check which commands
// arrived, how many times, and from whom.
class Delegate final : public QObject, public Responder {
public:
    bool respondsToAction(const QString&) const override { return true; }
    // Gives the same answer for every action, so one flag makes all commands look disabled at
    // once.
    bool validateAction(const QString&, QObject*) const override { return enabled; }
    void performAction(const QString& action, QObject* sender) override
    {
        performed << action;
        senders << sender;
    }
    QStringList performed;
    QList<QObject*> senders;
    // What the menu items of the commands would show.
    bool enabled = true;
};

class SystemShortcutsTest : public ::testing::Test {
protected:
    SystemShortcutsTest()
    {
        // The default chords are registered in the settings before the delegate is set and before
        // setupKeyboardShortcuts runs with the delegate as its target.
        ShortcutSettings::registerDefaults(defaults);
        chain.setApplicationDelegate(&delegate);
        shortcuts.setupKeyboardShortcuts(&delegate);
    }
    // Sends the chord through xdotool and waits until the delegate holds at least `count` actions
    // in all. The count adds up across calls in one test, which is why callers pass 1, 2, 3 and so
    // on.
    void pressAndWait(const QString& keys, qsizetype count)
    {
        xdotool({QStringLiteral("key"), keys});
        EXPECT_TRUE(waitUntil([&] { return delegate.performed.size() >= count; }))
            << keys.toStdString();
    }

    // Members are built in declaration order: the temporary folder before the settings file inside
    // it, and the settings, chain and delegate before the SystemShortcuts built from them.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    ResponderChain chain;
    Delegate delegate;
    SystemShortcuts shortcuts{defaults, chain, GlobalShortcutBackend::forDesktop()};
};

} // namespace

TEST_F(SystemShortcutsTest, EachDefaultShortcutSendsItsCommandOnceToTheApplicationDelegate)
{
    // Without a desktop backend no chord can be grabbed, and every press below would only time
    // out.
    ASSERT_TRUE(shortcuts.hotKeys().hasBackend());
    pressAndWait(QStringLiteral("ctrl+shift+5"), 1);
    pressAndWait(QStringLiteral("ctrl+shift+6"), 2);
    pressAndWait(QStringLiteral("ctrl+shift+7"), 3);
    // Also with Num Lock on, and while one of our own windows has the focus.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    // A shown and focused window of the program must not swallow the chord before the system-wide
    // grab sees it.
    QWidget window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    pressAndWait(QStringLiteral("ctrl+shift+8"), 4);
    // Num Lock is pressed again so it ends in the state it started in.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    // Gives late events time to arrive, so a command run twice would show up as an extra entry in
    // the list below.
    settle();
    EXPECT_EQ(delegate.performed, QStringList({"crosshairSnapshot", "windowSnapshot",
                                               "imageFromClipboard", "recordScreenAction"}));
    for (QObject* sender : delegate.senders)
        EXPECT_EQ(sender, &delegate);
}

TEST_F(SystemShortcutsTest, BringToFrontIsNotSystemWide)
{
    // Nothing waits on this press, so settle gives it time. The test holds only if no action
    // arrived and the bring-to-front key was never registered.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+0")});
    settle();
    EXPECT_TRUE(delegate.performed.isEmpty());
    EXPECT_FALSE(shortcuts.hotKeys().isRegistered(app::keys::bringToFrontShortcut));
}

TEST_F(SystemShortcutsTest, ARecordedShortcutWorksAtOnceAndClearingItStopsIt)
{
    // Writing the setting alone, with no call into the shortcuts object, must make the new chord
    // work at once.
    defaults.setValue(
        app::keys::windowSnapshotShortcut,
        *StoredShortcut::data(Shortcut(17, ModifierFlags::kCommand | ModifierFlags::kOption)));
    pressAndWait(QStringLiteral("ctrl+alt+t"), 1);
    // Clearing is done in two forms, a removed value and an empty Shortcut. After that, neither
    // the recorded chord nor the default ctrl+shift+6 may run the command, so only the first press
    // counts.
    defaults.setValue(app::keys::windowSnapshotShortcut, Value());
    defaults.setValue(app::keys::windowSnapshotShortcut, *StoredShortcut::data(Shortcut()));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+6")});
    settle();
    EXPECT_EQ(delegate.performed, QStringList({"windowSnapshot"}));
}

TEST_F(SystemShortcutsTest, APressRunsItsCommandEvenWhenItsMenuItemIsDisabled)
{
    // Image from Clipboard is disabled while a copied file is not a picture; its shortcut still
    // opens what was copied.
    delegate.enabled = false;
    // The flag makes validateAction answer false for everything, yet the press must still reach
    // performAction.
    pressAndWait(QStringLiteral("ctrl+shift+7"), 1);
    EXPECT_EQ(delegate.performed, QStringList({"imageFromClipboard"}));
}

// The Shortcuts pane's recorder on the real keyboard: while it records, pressing the command's
// current shortcut is recorded instead of starting the command, and the chord it took starts the
// command at once.
TEST_F(SystemShortcutsTest, TheRecorderTakesAChordThatThenWorksSystemWide)
{
    // The recorder edits the window-snapshot setting in the same defaults the shortcuts read, and
    // reads the key presses through the current keyboard layout.
    ShortcutRecorder recorder(defaults, app::keys::windowSnapshotShortcut,
                              KeyboardLayout::current());
    recorder.show();
    // Recording starts only once the recorder has the focus, so the keys go to it.
    ASSERT_TRUE(waitUntil([&] { return recorder.isActiveWindow(); }));
    recorder.startRecording();
    // ctrl+shift+6 is the command's current default chord. The recorder must take it as the new
    // chord instead of letting windowSnapshot run.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+6")});
    ASSERT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_TRUE(delegate.performed.isEmpty()) << "the recorder had the keyboard";

    recorder.startRecording();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
    ASSERT_TRUE(waitUntil([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(StoredShortcut::read(defaults, app::keys::windowSnapshotShortcut),
              Shortcut(17, ModifierFlags::kCommand | ModifierFlags::kOption));
    // The new chord must run the command and the replaced default must not, so exactly one entry
    // is expected.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+t")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+6")});
    ASSERT_TRUE(waitUntil([&] { return !delegate.performed.isEmpty(); }));
    settle();
    EXPECT_EQ(delegate.performed, QStringList({"windowSnapshot"}));
}
