// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/SystemTray.h"

#include "../platform/DesktopTestSupport.h"
#include "XTestClient.h"

#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::waitUntil;

TEST(SystemTrayTest, AvailableOnlyWhenTheDesktopHasATray)
{
    SystemTray bar;
    // The bar must see no tray before the helper client takes the selection.
    EXPECT_FALSE(bar.isAvailable()) << "openbox alone has no tray";
    test::XTestClient tray;
    tray.becomeTray();
    EXPECT_TRUE(waitUntil([&] { return bar.isAvailable(); }));

    QMenu menu;
    menu.addAction(QStringLiteral("Crosshair Snapshot"));
    auto item = bar.makeItem();
    ASSERT_TRUE(item);
    item->setMenu(&menu);
    item->setToolTip(QStringLiteral("Scrivlet"));
    QPixmap icon(16, 16);
    icon.fill(Qt::black);
    item->setIcon(QIcon(icon));
    // Each call to dockRequests reads the helper's pending events and keeps the dock requests
    // found so far. The wait ends once any window has asked to be docked.
    EXPECT_TRUE(waitUntil([&] { return !tray.dockRequests().empty(); }))
        << "an item with an icon asks the tray to dock it";
}
