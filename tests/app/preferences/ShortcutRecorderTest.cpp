// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/ShortcutRecorder.h"
#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/preferences/ShortcutsPreferencesViewController.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// Key positions of the stored form.
constexpr int kKey9 = 25;
// kKeyA is the stored position of A. These positions are what Shortcut compares; the Qt key in an
// event is not.
constexpr int kKeyA = 0;
// Presses with Shift and Control are stored with these flags, so the stored form records Qt's
// Control modifier as kCommand.
constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;

// Members are initialised in declaration order, so m_home exists before m_defaults asks it for a
// file path. Registering the defaults means stored() returns the default shortcuts before anything
// is recorded.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    ShortcutRecorderTest()
        : m_layout(KeyboardLayout::fromNames(QStringLiteral("us"))),
          m_defaults(m_home.filePath(QStringLiteral("defaults.plist")))
    {
        ShortcutSettings::registerDefaults(m_defaults);
    }

    // A key press as the desktop sends it: with the keycode of the key at `position`.
    void press(QWidget& target, int position, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The event carries the keycode that m_layout gives for the position. The optional is
        // dereferenced without a check, so position must be one the layout maps.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, *m_layout->keycode(position), 0, 0);
        QApplication::sendEvent(&target, &event);
    }

    std::optional<Shortcut> stored(const QString& key) const
    {
        // Reads the shortcut stored under key in the fixture's defaults.
        return StoredShortcut::read(m_defaults, key);
    }

    QTemporaryDir m_home;
    std::unique_ptr<KeyboardLayout> m_layout;
    UserDefaults m_defaults;
};

TEST_F(ShortcutRecorderTest, OneChordIsStoredAndEndsTheRecording)
{
    // A recorder over the crosshair key starts out showing that key's registered default.
    ShortcutRecorder recorder(m_defaults, app::keys::crosshairSnapshotShortcut, *m_layout);
    EXPECT_EQ(recorder.button()->text(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_5).toString(QKeySequence::NativeText));
    recorder.button()->click();
    ASSERT_TRUE(recorder.isRecording());

    // Modifiers alone, a plain key and Shift alone wait for a real chord.
    press(recorder, 56, Qt::Key_Shift, Qt::ShiftModifier);
    press(recorder, kKeyA, Qt::Key_A, Qt::NoModifier);
    press(recorder, kKeyA, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(recorder.isRecording());
    // None of the three presses stored anything: the default is still there.
    EXPECT_EQ(stored(app::keys::crosshairSnapshotShortcut), Shortcut(23, kShiftCommand));

    // The event's Qt key is ParenLeft, yet the stored and shown key is 9, because the recorder
    // takes the key from the keycode's position.
    press(recorder, kKey9, Qt::Key_ParenLeft, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(stored(app::keys::crosshairSnapshotShortcut), Shortcut(kKey9, kShiftCommand));
    EXPECT_EQ(recorder.button()->text(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_9).toString(QKeySequence::NativeText));

    // A second chord needs another click.
    press(recorder, kKeyA, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(stored(app::keys::crosshairSnapshotShortcut), Shortcut(kKey9, kShiftCommand));
}

TEST_F(ShortcutRecorderTest, EscapeKeepsTheShortcutAndBackspaceClearsIt)
{
    ShortcutRecorder recorder(m_defaults, app::keys::windowSnapshotShortcut, *m_layout);
    recorder.startRecording();
    // Escape ends recording and keeps the stored default.
    QTest::keyClick(&recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(stored(app::keys::windowSnapshotShortcut), Shortcut(22, kShiftCommand));

    recorder.startRecording();
    QTest::keyClick(&recorder, Qt::Key_Backspace);
    EXPECT_FALSE(recorder.isRecording());
    // Backspace stores a shortcut that has no key, rather than removing the entry, and the button
    // falls back to "Record Shortcut".
    ASSERT_TRUE(stored(app::keys::windowSnapshotShortcut));
    EXPECT_FALSE(stored(app::keys::windowSnapshotShortcut)->hasKey());
    EXPECT_EQ(recorder.button()->text(), "Record Shortcut");
}

// All four recorders are cleared and the video key gets Option+A. Reset must bring back only the
// four registered defaults and leave the video key alone.
TEST_F(ShortcutRecorderTest, ResetPutsTheFourDefaultsBack)
{
    ShortcutsPreferencesViewController pane(m_defaults, *m_layout);
    for (ShortcutRecorder* recorder :
         {pane.crosshairShortcutView(), pane.windowShortcutView(),
          pane.imageFromClipboardShortcutView(), pane.bringToFrontShortcutView()})
        recorder->clear();
    const Shortcut recording(kKeyA, ModifierFlags::kOption);
    // StoredShortcut::data returns an optional, dereferenced here to get the stored form.
    m_defaults.setValue(app::keys::crosshairVideoShortcut, *StoredShortcut::data(recording));

    pane.resetButton()->click();
    EXPECT_EQ(stored(app::keys::crosshairSnapshotShortcut), Shortcut(23, kShiftCommand));
    EXPECT_EQ(stored(app::keys::windowSnapshotShortcut), Shortcut(22, kShiftCommand));
    EXPECT_EQ(stored(app::keys::imageFromClipboardShortcut), Shortcut(26, kShiftCommand));
    EXPECT_EQ(stored(app::keys::bringToFrontShortcut), Shortcut(29, kShiftCommand));
    EXPECT_EQ(stored(app::keys::crosshairVideoShortcut), recording) << "it has no recorder";
    EXPECT_EQ(pane.crosshairShortcutView()->button()->text(),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_5).toString(QKeySequence::NativeText));
}

} // namespace
} // namespace scrivlet
