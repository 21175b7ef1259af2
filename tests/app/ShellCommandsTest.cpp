// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShellCommands.h"

#include "support/LogCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace scrivlet;

// Feedback opens a mailto: URL built from the address, and the website opens the URL as it is
// given. With both settings empty, nothing reaches the opener and each call logs one line instead.
TEST(ShellCommandsTest, FeedbackAndWebsiteOpenTheirSettings)
{
    std::vector<QUrl> opened;
    const ShellCommands commands("help@example.test", QUrl("https://example.test/scrivlet"),
                                 [&](const QUrl& url) { opened.push_back(url); });
    commands.sendFeedback();
    commands.openWebsite();
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("mailto:help@example.test"),
                                         QUrl("https://example.test/scrivlet")}));

    // This uses the same opener vector as above, so its size staying at 2 shows that neither call
    // opened anything.
    const ShellCommands unset({}, {}, [&](const QUrl& url) { opened.push_back(url); });
    test::LogCapture log;
    unset.sendFeedback();
    unset.openWebsite();
    EXPECT_EQ(opened.size(), 2u) << "nothing to open when the settings are empty";
    EXPECT_EQ(log.lines().size(), 2u);
}

// openPreferences first logs the title of each open window between two banner lines. It then shows
// the preferences window centred on the available area of the primary screen.
TEST(ShellCommandsTest, PreferencesListTheOpenWindowsThenShowCentred)
{
    QWidget document;
    document.setWindowTitle("Untitled 1");
    document.show();
    QWidget preferences;
    preferences.setWindowTitle("Preferences");
    preferences.resize(300, 200);
    // Built without an opener, because this test only checks logging and placement.
    const ShellCommands commands({}, {});
    test::LogCapture log;
    commands.openPreferences(&preferences);
    EXPECT_EQ(log.texts(), QStringList({"######### Open windows ##############", "Untitled 1",
                                        "####################################"}));
    EXPECT_TRUE(preferences.isVisible());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centres of even-sized rectangles round down: a pixel either way.
    EXPECT_LE((preferences.frameGeometry().center() - centre).manhattanLength(), 4);
}
