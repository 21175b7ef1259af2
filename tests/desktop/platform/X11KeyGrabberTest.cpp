// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/X11KeyGrabber.h"
#include "platform/framework/settings/SettingsShortcutSource.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/hotkeys/HotKeyCenter.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include "DesktopTestSupport.h"

#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace scrivlet;
using test::settle;
using test::waitUntil;
using test::xdotool;

namespace {

// Every default shortcut uses these modifiers, and kDefaults presses them as ctrl+shift, so on X
// the Command flag arrives as Control.
constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;

// The default capture shortcuts, Shift-Command-5 to -8, and the keys xdotool presses for them.
const std::map<QString, std::pair<int, QString>> kDefaults{
    {"crosshair", {23, "ctrl+shift+5"}},
    {"window", {22, "ctrl+shift+6"}},
    {"clipboard", {26, "ctrl+shift+7"}},
    {"video", {28, "ctrl+shift+8"}},
};

// Another X client, to see from outside which keys are grabbed: a grab of a key that someone
// else holds fails.
class OtherClient {
public:
    // A null display name makes xcb use DISPLAY, so this client reaches the same server as the
    // program under test.
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        // Grabs are made on the root window of the first screen, where they clash with the
        // program's own global grabs.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    // Makes a checked grab and waits for its reply. The server refuses a grab that conflicts with
    // another client's, which answers false. A grab that succeeds is released at once, so the
    // probe never blocks the program's later grabs.
    bool canGrab(quint8 keycode, quint16 modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            // xcb hands the caller a malloc'd error, so it is released with free.
            std::free(error);
            return false;
        }
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        // The flush sends the ungrab now rather than leaving it queued behind later requests.
        xcb_flush(m_connection);
        return true;
    }
    // The grab stays until this connection is closed in the destructor.
    void grab(quint8 keycode, quint16 modifiers)
    {
        xcb_grab_key(m_connection, 0, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
        // A round trip: the grab is in place once the server has answered.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

// The X modifier mask the grabber should register for the defaults' Shift-Command.
constexpr quint16 kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
// Num Lock is Mod2 on the test server, as on most.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Each test gets a new temporary folder, settings file and HotKeyCenter, so one test's changed
// shortcuts never reach the next.
class X11KeyGrabberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto grabber = X11KeyGrabber::create();
        // Without a grabber the test stops here, before anything is bound.
        ASSERT_TRUE(grabber) << "the desktop tests run on X11";
        center = std::make_unique<HotKeyCenter>(std::make_unique<SettingsShortcutSource>(defaults),
                                                std::move(grabber));
        // Each default is registered before its bind, so bind finds a stored shortcut to grab.
        // runs counts how often each command's callback fires.
        for (const auto& [key, entry] : kDefaults) {
            defaults.registerDefaults(
                {{key, *StoredShortcut::data(Shortcut(entry.first, kShiftCommand))}});
            // The key is captured by value because the callback outlives this loop pass.
            center->bind(key, key, [this, key = key] { ++runs[key]; });
        }
    }

    // Presses `keys` and waits until `key` has run once more than before.
    void pressAndExpectOneRun(const QString& keys, const QString& key)
    {
        // waitUntil returns at the first run. settle then gives a duplicate delivery time to
        // arrive, so it shows as a count of two.
        const int before = runs[key];
        xdotool({QStringLiteral("key"), keys});
        EXPECT_TRUE(waitUntil([&] { return runs[key] > before; })) << keys.toStdString();
        settle();
        EXPECT_EQ(runs[key], before + 1) << keys.toStdString() << " ran more than once";
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    std::unique_ptr<HotKeyCenter> center;
    std::map<QString, int> runs;
};

} // namespace

// The second loop catches a press that also ran another default's command, because that count
// would be above one.
TEST_F(X11KeyGrabberTest, EachDefaultShortcutRunsItsCommandOnce)
{
    for (const auto& [key, entry] : kDefaults)
        pressAndExpectOneRun(entry.second, key);
    for (const auto& [key, entry] : kDefaults)
        EXPECT_EQ(runs[key], 1) << key.toStdString();
}

// Num Lock and Caps Lock toggle on each press, so the presses are made with Num alone, then Num
// and Caps, then Caps alone. The last Caps_Lock press turns it off again, so no lock state carries
// into the next test.
TEST_F(X11KeyGrabberTest, ShortcutsWorkWithNumLockAndCapsLockOn)
{
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    pressAndExpectOneRun(QStringLiteral("ctrl+shift+5"), QStringLiteral("crosshair"));
    xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    pressAndExpectOneRun(QStringLiteral("ctrl+shift+6"), QStringLiteral("window"));
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    pressAndExpectOneRun(QStringLiteral("ctrl+shift+7"), QStringLiteral("clipboard"));
    xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
}

// A missing modifier, an extra one, or the right modifiers with another key must all leave
// crosshair's count at zero.
TEST_F(X11KeyGrabberTest, OtherModifiersOrKeysDoNotRunTheCommand)
{
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+5")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+alt+5")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+9")});
    settle();
    EXPECT_EQ(runs["crosshair"], 0);
}

// No bind follows setValue, so the center has to follow the changed setting on its own.
TEST_F(X11KeyGrabberTest, AChangedShortcutIsGrabbedAtOnceAndTheOldOneReleased)
{
    defaults.setValue(
        QStringLiteral("window"),
        *StoredShortcut::data(Shortcut(25, ModifierFlags::kOption | ModifierFlags::kCommand)));
    pressAndExpectOneRun(QStringLiteral("ctrl+alt+9"), QStringLiteral("window"));
    // The old keys are pressed after the new ones worked. A count still at one shows the old grab
    // no longer fires.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+6")});
    settle();
    EXPECT_EQ(runs["window"], 1) << "the old shortcut still ran the command";
    // Checked from outside too: every lock variant of the old key must be free for another client.
    OtherClient other;
    for (const quint16 lock : kLockVariants)
        EXPECT_TRUE(other.canGrab(15, kCtrlShift | lock)) << "old grab left behind: " << lock;
}

TEST_F(X11KeyGrabberTest, AllFourVariantsAreGrabbedAndAShortcutSetToNoneLeavesNoGrab)
{
    OtherClient other;
    // All four lock combinations must be held, so the shortcut also works with Caps Lock or Num
    // Lock on.
    for (const quint16 lock : kLockVariants)
        EXPECT_FALSE(other.canGrab(14, kCtrlShift | lock)) << "variant not grabbed: " << lock;
    // Storing key -1 with no modifiers unregisters the shortcut, and every variant must then be
    // released.
    defaults.setValue(QStringLiteral("crosshair"), *StoredShortcut::data(Shortcut(-1, 0)));
    EXPECT_FALSE(center->isRegistered(QStringLiteral("crosshair")));
    for (const quint16 lock : kLockVariants)
        EXPECT_TRUE(other.canGrab(14, kCtrlShift | lock)) << "grab left behind: " << lock;
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
    settle();
    EXPECT_EQ(runs["crosshair"], 0);
}

TEST_F(X11KeyGrabberTest, AShortcutTakenByAnotherProgramIsReportedNotGrabbed)
{
    OtherClient other;
    // The other client holds only the plain Control+Shift variant, so the grabber's grab of that
    // one variant fails.
    other.grab(18, kCtrlShift); // Shift-Command-9
    defaults.setValue(QStringLiteral("video"), *StoredShortcut::data(Shortcut(25, kShiftCommand)));
    EXPECT_FALSE(center->isRegistered(QStringLiteral("video")));
    // The Lock and Mod2 variants must be free again: a shortcut that could not be grabbed in full
    // keeps none of its grabs.
    for (const quint16 lock : {quint16(XCB_MOD_MASK_LOCK), quint16(XCB_MOD_MASK_2)})
        EXPECT_TRUE(other.canGrab(18, kCtrlShift | lock)) << "partial grab left behind";
}
