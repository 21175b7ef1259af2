// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchAtLogin.h"

#include "app/AppConstants.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/XdgAutostart.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;

// The executable path has a space in it. A successful setOn returns nullopt. Turning on writes a
// .desktop file in the autostart folder and stores 1 under launchOnLogin; turning off makes isOn
// false again and stores 0.
TEST(LaunchAtLoginTest, TheBoxShowsTheEntryAndTheSettingRecordsTheChoice)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.plist"));
    XdgAutostart entry(app::loginHelperIdentifier, "Scrivlet", {"/opt/Scriv let/scrivlet"},
                       dir.filePath("autostart"));
    LaunchAtLogin login(defaults, entry);
    EXPECT_FALSE(login.isOn());
    EXPECT_EQ(login.setOn(true), std::nullopt);
    EXPECT_TRUE(login.isOn());
    EXPECT_TRUE(QFile::exists(dir.filePath("autostart/se.kestov.Vorn-Helper.desktop")));
    EXPECT_EQ(defaults.value(app::keys::launchOnLogin), Value(1));
    EXPECT_EQ(login.setOn(false), std::nullopt);
    EXPECT_FALSE(login.isOn());
    EXPECT_EQ(defaults.value(app::keys::launchOnLogin), Value(0));
}

TEST(LaunchAtLoginTest, AFailureIsLoggedReportedAndNotLeftOn)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.plist"));
    // An ordinary empty file sits where the autostart folder should be, so the entry cannot be
    // written below it.
    QFile blocker(dir.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart entry(app::loginHelperIdentifier, "Scrivlet", {"/x"}, blocker.fileName());
    LaunchAtLogin login(defaults, entry);
    test::LogCapture log;
    // A failed setOn returns a value (an error), logs the message checked below, and leaves both
    // isOn and the stored setting off (0).
    EXPECT_TRUE(login.setOn(true));
    EXPECT_TRUE(log.contains("Failed to setup launch at login helper!"));
    EXPECT_FALSE(login.isOn());
    EXPECT_EQ(defaults.value(app::keys::launchOnLogin), Value(0));
}
