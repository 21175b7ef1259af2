// SPDX-License-Identifier: GPL-3.0-or-later
// A person starts the program for the first time, on a desktop with either form of tray.
#include "../platform/DesktopTestSupport.h"
#include "JourneyTest.h"
#include "StatusNotifierWatcher.h"

#include <QFile>

namespace scrivlet::e2e {
namespace {

enum class TrayForm { XEmbed, StatusNotifierItem };

class FirstLaunchJourney : public JourneyTest, public testing::WithParamInterface<TrayForm> {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        // The program picks its tray when it starts: the D-Bus one wherever a host listens.
        if (GetParam() == TrayForm::StatusNotifierItem) {
            ASSERT_TRUE(watcher.start()) << "the session bus already has a tray watcher";
        }
        app.forgetSettings();
    }

    // The menu the tray shows for the program, as its titles; what the program's tray icon
    // offers before any upload.
    QStringList trayMenu()
    {
        if (GetParam() == TrayForm::StatusNotifierItem) {
            QString item;
            EXPECT_TRUE(test::waitUntil(
                [&] { return !(item = watcher.itemOf(app.pid())).isEmpty(); }, kWaitMs))
                << "the program registered no StatusNotifierItem";
            if (item.isEmpty())
                return {};
            EXPECT_EQ(StatusNotifierWatcher::property(item, QStringLiteral("ToolTip")).isValid(),
                      true);
            return StatusNotifierWatcher::menuOf(item).labelsUnder({});
        }
        Desktop::Window icon = 0;
        EXPECT_TRUE(
            test::waitUntil([&] { return (icon = desktop.trayIconOf(app.pid())) != 0; }, kWaitMs))
            << "the tray hosts no icon of the program";
        if (!icon)
            return {};
        // A click on the icon opens the menu, as on the desktops whose trays are like this one.
        desktop.click(desktop.geometry(icon).center());
        Desktop::Window menu = 0;
        EXPECT_TRUE(
            test::waitUntil([&] { return (menu = desktop.popupOf(app.pid())) != 0; }, kWaitMs))
            << "a click on the tray icon opened no menu";
        if (!menu)
            return {};
        step(QStringLiteral("the tray menu is open"));
        // Its picture is all an XEmbed tray shows of it; its titles are the program's, and the
        // D-Bus form above reads them.
        const bool tall = desktop.geometry(menu).height() > 100;
        desktop.key({QStringLiteral("Escape")});
        EXPECT_TRUE(test::waitUntil([&] { return desktop.popupOf(app.pid()) == 0; }, kWaitMs))
            << "Escape did not close the tray menu";
        return tall ? QStringList{QStringLiteral("(a menu of several items)")} : QStringList{};
    }

    StatusNotifierWatcher watcher;
};

TEST_P(FirstLaunchJourney, WelcomesTraysWritesSettingsAndCapturesFromATile)
{
    app.start();
    ASSERT_TRUE(app.isRunning());
    const Desktop::Window welcome =
        desktop.waitForWindow(app.pid(), QStringLiteral("Welcome to Scrivlet"), kWaitMs);
    ASSERT_TRUE(welcome) << "no welcome window came on the first start";
    settledLook(welcome);
    step(QStringLiteral("the welcome window came"));

    const QStringList menu = trayMenu();
    if (GetParam() == TrayForm::StatusNotifierItem) {
        for (const char* title : {"Crosshair Snapshot", "Window Snapshot", "Image from Clipboard",
                                  "Record Screen", "Preferences", "Quit Scrivlet"})
            EXPECT_TRUE(menu.contains(QString::fromLatin1(title)))
                << "the tray menu lacks " << title
                << "; it has: " << menu.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(desktop.hostsTrayIconOf(app.pid()))
            << "with a StatusNotifierItem host the icon should not go to the XEmbed tray too";
    } else {
        EXPECT_FALSE(menu.isEmpty()) << "the tray menu showed nothing";
    }

    const QString settings = app.path(QStringLiteral("config/scrivlet/defaults.plist"));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(settings); }, kWaitMs))
        << "the first start wrote no settings file";

    // The first tile, "Capture an area", in the row of three under the greeting.
    desktop.activate(welcome);
    const QRect area = desktop.geometry(welcome);
    desktop.click(area.topLeft() + QPoint(area.width() / 6, area.height() * 11 / 20));
    Desktop::Window overlay = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            overlay = desktop.overlayOfChildOf(app.pid());
            return overlay && desktop.keyboardIsGrabbed();
        },
        kWaitMs))
        << "the tile started no capture";
    step(QStringLiteral("the capture overlay is up"));
    desktop.key({QStringLiteral("Escape")});
    EXPECT_TRUE(test::waitUntil([&] { return desktop.overlayOfChildOf(app.pid()) == 0; }, kWaitMs))
        << "Escape did not end the capture";
    step(QStringLiteral("the capture was cancelled"));
    EXPECT_TRUE(app.isRunning()) << "the program ended with the capture";
}

INSTANTIATE_TEST_SUITE_P(, FirstLaunchJourney,
                         testing::Values(TrayForm::XEmbed, TrayForm::StatusNotifierItem),
                         [](const testing::TestParamInfo<TrayForm>& info) {
                             return info.param == TrayForm::XEmbed ? "XEmbedTray"
                                                                   : "StatusNotifierTray";
                         });

} // namespace
} // namespace scrivlet::e2e
