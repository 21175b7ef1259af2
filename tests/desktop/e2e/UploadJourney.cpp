// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadJourney.h"

#include "../platform/DesktopTestSupport.h"

#include <QEventLoop>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>
#include <cstdio>

#include <signal.h>

namespace scrivlet::e2e {

void UploadJourney::SetUp()
{
    // Every skip comes before the keyring or any bus service is started, so a skipped test starts
    // none of them.
    JourneyTest::SetUp();
    if (!ScrivletApp::canBindFiles())
        GTEST_SKIP() << "the program cannot be shown the fakes' hosts and certificate here: "
                        "making a mount namespace is not allowed";
    if (!fakes.isReady())
        GTEST_SKIP() << "the service fakes could not start: " << fakes.error().toStdString();
    if (!SecretService::isInstalled())
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    // All four desktop services are up before install points the program at the fakes and at the
    // fake browser.
    ASSERT_TRUE(keyring.start()) << "the keyring did not start";
    ASSERT_TRUE(notifications.start()) << "the notification server did not start";
    ASSERT_TRUE(watcher.start()) << "the session bus already has a tray watcher";
    ASSERT_TRUE(registrar.start()) << "the session bus already has a global menu";
    ASSERT_TRUE(browser.isReady());
    fakes.install(app);
    browser.install(app);
}

void UploadJourney::TearDown()
{
    // However the journey went, the program ends as asked: a crash on the way out (a share
    // that went wrong leaving something behind) fails the journey too.
    if (app.isRunning() && !IsSkipped()) {
        // Skipped tests are left alone. Otherwise the end is asked for by signal and waited on for
        // at most kWaitMs.
        app.signal(SIGTERM);
        EXPECT_TRUE(app.waitForExit(kWaitMs)) << "the program did not end on SIGTERM";
        EXPECT_TRUE(app.exitedNormally()) << "the program crashed as it ended";
    }
    // The log of requests to the fakes is printed only when the test failed.
    if (HasFailure())
        std::fprintf(stderr, "The service fakes were asked:\n%s",
                     qPrintable(fakes.describeRequests()));
    JourneyTest::TearDown();
    notifications.stop();
    keyring.stop();
}

Desktop::Window UploadJourney::openServicesPane(Desktop::Window editor)
{
    desktop.activate(editor);
    desktop.key({QStringLiteral("ctrl+comma")});
    const Desktop::Window preferences =
        desktop.waitForWindow(app.pid(), QStringLiteral("Preferences"), kWaitMs);
    // ADD_FAILURE with 0 lets the caller assert on the window it gets back.
    if (!preferences) {
        ADD_FAILURE() << "Preferences did not open";
        return 0;
    }
    desktop.activate(preferences);
    // The pane buttons' titles read as the first line of text, as a menu bar's do.
    const std::vector<QPoint> titles = menuTitles(settledLook(preferences));
    if (titles.size() < 2) {
        ADD_FAILURE() << "Preferences shows " << titles.size() << " pane buttons";
        return 0;
    }
    const QImage before = settledLook(preferences);
    // The titles are relative to the window, so the window's top-left corner is added to give a
    // screen point.
    desktop.click(desktop.geometry(preferences).topLeft() + titles[1]);
    waitForChange(preferences, before);
    return preferences;
}

void UploadJourney::chooseService(Desktop::Window preferences, const QString& initial)
{
    desktop.activate(preferences);
    const QImage before = settledLook(preferences);
    // Typing the initial picks the pop-up entry that starts with it; the change in the window's
    // look is then awaited.
    desktop.key({initial});
    waitForChange(preferences, before);
}

void UploadJourney::pressSignIn(Desktop::Window preferences)
{
    desktop.activate(preferences);
    // Tab moves the focus from the pop-up to Sign in, and space presses it.
    desktop.key({QStringLiteral("Tab"), QStringLiteral("space")});
}

bool UploadJourney::agreeInBrowser()
{
    const QString page =
        browser.waitForOpened(QStringLiteral("https://www.dropbox.test/oauth2/authorize"), kWaitMs);
    if (page.isEmpty())
        return false;
    const QUrlQuery asked(QUrl(page).query());
    // The program's own redirect_uri becomes the target. It gets a code and an echo of the
    // program's state, so the program can match the answer to its request.
    QUrl back(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("code"), QStringLiteral("journey-code"));
    answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state")));
    back.setQuery(answer);
    QNetworkAccessManager network;
    // A plain GET to the redirect stands in for the browser following it. It counts only if it
    // finished within kWaitMs with no network error.
    QNetworkReply* reply = network.get(QNetworkRequest(back));
    const bool answered = test::waitUntil([&] { return reply->isFinished(); }, kWaitMs);
    const bool ok = answered && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

bool UploadJourney::signInToCloudApp(Desktop::Window preferences)
{
    const Desktop::Window sheet = waitForAlert(preferences);
    if (!sheet)
        return false;
    step(QStringLiteral("the CloudApp sign-in sheet is open"));
    // Typed 20 ms per key. Tab moves from the email field to the password field, and Return sends
    // the sheet; success means the sheet is hidden within kWaitMs.
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                   ServiceFakes::kEmail});
    desktop.key({QStringLiteral("Tab")});
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                   ServiceFakes::kPassword});
    desktop.key({QStringLiteral("Return")});
    return test::waitUntil([&] { return !desktop.isShown(sheet); }, kWaitMs);
}

bool UploadJourney::chooseUpload(Desktop::Window editor)
{
    // The item is picked through the menu bar's DBusMenu, as a panel would, not by clicking
    // pixels.
    const DBusMenu menu = registrar.menuFor(editor);
    const std::optional<DBusMenu::Item> upload =
        menu.find({QStringLiteral("File"), QStringLiteral("Share"), QStringLiteral("Upload")});
    if (!upload) {
        ADD_FAILURE() << "the menu bar has no File > Share > Upload";
        return false;
    }
    return menu.click(upload->id);
}

QString UploadJourney::clipboardText()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // A failed or late xclip, or a nonzero exit, gives empty text.
    if (!xclip.waitForFinished(kWaitMs) || xclip.exitCode() != 0)
        return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

QStringList UploadJourney::trayTitles()
{
    const QString item = watcher.itemOf(app.pid());
    // The labels at the top of the tray menu; empty when the program has no registered item.
    return item.isEmpty() ? QStringList() : StatusNotifierWatcher::menuOf(item).labelsUnder({});
}

QStringList UploadJourney::recentUploadTitles(Desktop::Window editor)
{
    return registrar.menuFor(editor).labelsUnder(
        {QStringLiteral("File"), QStringLiteral("Recent Uploads")});
}

void UploadJourney::lookElsewhere()
{
    // The window is made on the first call and reused after that; the member keeps it alive and
    // shown.
    if (!elsewhere) {
        elsewhere = std::make_unique<QWidget>();
        elsewhere->setWindowTitle(QStringLiteral("Another program"));
        elsewhere->resize(320, 200);
        elsewhere->show();
    }
    const auto window = Desktop::Window(elsewhere->winId());
    // Waits until the window is shown before activating it.
    ASSERT_TRUE(test::waitUntil([&] { return desktop.isShown(window); }, kWaitMs));
    desktop.activate(window);
}

int UploadJourney::notificationCount()
{
    // The number of Notify calls the mock server has recorded.
    return int(test::MockNotificationServer::notifyCalls().size());
}

} // namespace scrivlet::e2e
