// SPDX-License-Identifier: GPL-3.0-or-later
// A person signs in to an upload service in Preferences and uploads a picture; the link comes
// back everywhere the program promises it.
#include "UploadJourney.h"
#include "../platform/DesktopTestSupport.h"

#include <csignal>

namespace scrivlet::e2e {
namespace {

class UploadToServiceJourney : public UploadJourney {
protected:
    // Uploads what `editor` shows and follows the link to every place it should reach.
    void uploadAndFollowTheLink(Desktop::Window editor)
    {
        const int notified = notificationCount();
        const QStringList trayBefore = trayTitles();
        const qsizetype linksBefore = fakes.links().size();
        const size_t requestsBefore = fakes.requestCount();
        // The services' answers wait while the person turns to another window.
        fakes.holdAnswers(true);
        ASSERT_TRUE(chooseUpload(editor)) << "the menu bar did not take the Upload click";
        ASSERT_TRUE(test::waitUntil([&] { return fakes.requestCount() > requestsBefore; }, kWaitMs))
            << "the upload reached no service";
        step(QStringLiteral("the upload is under way"));
        lookElsewhere();
        fakes.holdAnswers(false);
        QString link;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                if (fakes.links().size() <= linksBefore)
                    return false;
                link = fakes.links().constLast();
                return clipboardText() == link;
            },
            kWaitMs))
            << "the clipboard holds \"" << clipboardText().toStdString()
            << "\", not the service's link \"" << link.toStdString() << '"';
        step(QStringLiteral("the link is on the clipboard"));
        EXPECT_TRUE(test::waitUntil([&] { return notificationCount() > notified; }, kWaitMs))
            << "no notification was sent";

        QStringList added;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                added = trayTitles();
                for (const QString& title : trayBefore)
                    added.removeOne(title);
                return added.size() == 1;
            },
            kWaitMs))
            << "the tray menu lists " << added.size()
            << " new items: " << added.join(QStringLiteral(", ")).toStdString();
        if (added.size() != 1)
            return;
        const QString title = added.constFirst();
        EXPECT_TRUE(recentUploadTitles(editor).contains(title))
            << "File > Recent Uploads lacks \"" << title.toStdString()
            << "\": " << recentUploadTitles(editor).join(QStringLiteral(", ")).toStdString();

        // Picking the upload in the tray menu opens its link.
        const QString item = watcher.itemOf(app.pid());
        const DBusMenu tray = StatusNotifierWatcher::menuOf(item);
        const std::optional<DBusMenu::Item> entry = tray.find({title});
        ASSERT_TRUE(entry);
        const qsizetype opened = browser.opened().size();
        ASSERT_TRUE(tray.click(entry->id));
        EXPECT_TRUE(test::waitUntil([&] { return browser.opened().size() > opened; }, kWaitMs))
            << "the tray's upload item opened nothing";
        EXPECT_EQ(browser.opened().value(opened), link);
        // And in the menu bar.
        const DBusMenu bar = registrar.menuFor(editor);
        const std::optional<DBusMenu::Item> recent =
            bar.find({QStringLiteral("File"), QStringLiteral("Recent Uploads"), title});
        ASSERT_TRUE(recent);
        ASSERT_TRUE(bar.click(recent->id));
        EXPECT_TRUE(test::waitUntil([&] { return browser.opened().size() > opened + 1; }, kWaitMs))
            << "File > Recent Uploads opened nothing";
        EXPECT_EQ(browser.opened().value(opened + 1), link);
        // By now the editor has long had the answer: what it says of it.
        step(QStringLiteral("the editor after the upload"));
    }

    Desktop::Window openEditor()
    {
        return openPicture(
            app.writePicture(QStringLiteral("upload.png"), {480, 320}, kPictureColor));
    }

    // Signs in to Dropbox in the Services pane, through the browser.
    void signInToDropbox(Desktop::Window editor)
    {
        const Desktop::Window preferences = openServicesPane(editor);
        ASSERT_TRUE(preferences);
        step(QStringLiteral("the Services pane is open"));
        chooseService(preferences, QStringLiteral("D"));
        const QImage signedOut = settledLook(preferences);
        step(QStringLiteral("Dropbox is chosen"));
        pressSignIn(preferences);
        ASSERT_TRUE(agreeInBrowser()) << "the Dropbox sign-in did not reach the browser and back";
        // The pane turns to the account once the tokens are stored.
        waitForChange(preferences, signedOut);
        step(QStringLiteral("signed in to Dropbox"));
        ASSERT_FALSE(fakes.requestsTo(QStringLiteral("api.dropbox.test")).empty())
            << "the code was never exchanged for tokens";
        desktop.key({QStringLiteral("Escape")});
        desktop.activate(editor);
    }
};

TEST_F(UploadToServiceJourney, Dropbox)
{
    const Desktop::Window editor = openEditor();
    ASSERT_TRUE(editor);
    signInToDropbox(editor);
    if (HasFatalFailure())
        return;
    uploadAndFollowTheLink(editor);
}

TEST_F(UploadToServiceJourney, CloudApp)
{
    const Desktop::Window editor = openEditor();
    ASSERT_TRUE(editor);
    const Desktop::Window preferences = openServicesPane(editor);
    ASSERT_TRUE(preferences);
    chooseService(preferences, QStringLiteral("C"));
    const QImage signedOut = settledLook(preferences);
    step(QStringLiteral("CloudApp is chosen"));
    pressSignIn(preferences);
    ASSERT_TRUE(signInToCloudApp(preferences)) << "the CloudApp sign-in sheet did not close";
    waitForChange(preferences, signedOut);
    step(QStringLiteral("signed in to CloudApp"));
    desktop.key({QStringLiteral("Escape")});
    desktop.activate(editor);
    uploadAndFollowTheLink(editor);
}

// The maker's own service, chosen elsewhere than in the pane (it is stored), signed in to on its
// web page in the sign-in window.
class TheMakersServiceJourney : public UploadToServiceJourney {
protected:
    void SetUp() override
    {
        UploadToServiceJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.addSettings({{QStringLiteral("kUploadServiceTypeKey"), QStringLiteral("3")}});
        // The web engine as it runs here: as root, without its sandbox, and on no GPU.
        app.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        app.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--disable-gpu"));
    }

    // The sign-in window, 0 when it is not shown. It is made again as the web engine takes it
    // over, so each look asks for it anew.
    Desktop::Window signInWindow()
    {
        return desktop.waitForWindow(app.pid(), QStringLiteral("Orvelt"), 0);
    }

    // Presses Sign in in the pane and waits until the service's page shows in the sign-in
    // window; answers that window.
    Desktop::Window openSignInPage(Desktop::Window preferences)
    {
        pressSignIn(preferences);
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return signInWindow() != 0 &&
                       !fakes.requestsTo(QStringLiteral("www.orvelt.test")).empty();
            },
            3 * kWaitMs))
            << "no sign-in window came, or it asked for no page";
        step(QStringLiteral("the sign-in window is open"));
        // The page's button fills the window, its dark label across the middle: the page has
        // been drawn once a dark pixel shows on the middle row.
        Desktop::Window signIn = 0;
        const bool drawn = test::waitUntil(
            [&] {
                signIn = signInWindow();
                const QImage look = signIn ? desktop.grabWindow(signIn) : QImage();
                for (int x = 0; x < look.width(); ++x) {
                    if (qGray(look.pixel(x, look.height() / 2)) < 100)
                        return true;
                }
                return false;
            },
            3 * kWaitMs);
        EXPECT_TRUE(drawn) << "the sign-in page was never drawn";
        if (!drawn)
            return 0;
        step(QStringLiteral("the sign-in page is open"));
        return signIn;
    }
};

TEST_F(TheMakersServiceJourney, SignsInOnItsPageAndUploads)
{
    const Desktop::Window editor = openEditor();
    ASSERT_TRUE(editor);
    const Desktop::Window preferences = openServicesPane(editor);
    ASSERT_TRUE(preferences);
    const QImage signedOut = settledLook(preferences);
    step(QStringLiteral("the maker's service is chosen"));
    const Desktop::Window signIn = openSignInPage(preferences);
    ASSERT_TRUE(signIn);
    desktop.activate(signIn);
    desktop.click(desktop.geometry(signIn).center());
    ASSERT_TRUE(test::waitUntil([&] { return signInWindow() == 0; }, kWaitMs))
        << "the sign-in window stayed after the page handed the token over";
    waitForChange(preferences, signedOut);
    step(QStringLiteral("signed in to the maker's service"));
    desktop.key({QStringLiteral("Escape")});
    desktop.activate(editor);
    uploadAndFollowTheLink(editor);
    EXPECT_FALSE(fakes.requestsTo(QStringLiteral("shots-1.s3.test")).empty())
        << "the picture never reached the storage";
}

// A logout while the sign-in page is open: the program ends as after Quit (the page has to go
// before the web engine it runs in).
TEST_F(TheMakersServiceJourney, EndsCleanlyWhileTheSignInPageIsOpen)
{
    const Desktop::Window editor = openEditor();
    ASSERT_TRUE(editor);
    const Desktop::Window preferences = openServicesPane(editor);
    ASSERT_TRUE(preferences);
    ASSERT_TRUE(openSignInPage(preferences));
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit(kWaitMs)) << "the program did not end on SIGTERM";
    EXPECT_TRUE(app.exitedNormally()) << "the program crashed as it ended";
}

// A service that is down, or that answers with something that is no answer.
class FailingServiceJourney : public UploadToServiceJourney,
                              public testing::WithParamInterface<ServiceFakes::State> {};

TEST_P(FailingServiceJourney, ShowsTheErrorListsNothingAndLeavesTheEditorUsable)
{
    const Desktop::Window editor = openEditor();
    ASSERT_TRUE(editor);
    signInToDropbox(editor);
    if (HasFatalFailure())
        return;
    const QStringList trayBefore = trayTitles();
    const QImage before = settledLook(editor);
    const QString clipboardBefore = clipboardText();

    fakes.setState(GetParam());
    ASSERT_TRUE(fakes.isReady()) << fakes.error().toStdString();
    ASSERT_TRUE(chooseUpload(editor));
    // The editor says so in its window.
    const QImage failed = waitForChange(editor, before);
    step(QStringLiteral("the upload failed"));
    EXPECT_NE(failed, before) << "the editor showed no error";
    EXPECT_TRUE(fakes.links().isEmpty()) << "a fake handed out a link";
    EXPECT_EQ(trayTitles(), trayBefore) << "the tray lists a failed upload";
    EXPECT_EQ(recentUploadTitles(editor), QStringList{QStringLiteral("No uploads")});
    EXPECT_EQ(clipboardText(), clipboardBefore) << "a failed upload changed the clipboard";

    // And it takes marks again.
    desktop.key({QStringLiteral("Escape")});
    const QImage settled = settledLook(editor);
    drawArrow(editor, {0.2, 0.3}, {0.7, 0.6});
    desktop.key({QStringLiteral("Escape")});
    waitForChange(editor, settled);
    step(QStringLiteral("the editor draws again"));
}

INSTANTIATE_TEST_SUITE_P(, FailingServiceJourney,
                         testing::Values(ServiceFakes::State::Down, ServiceFakes::State::Garbage),
                         [](const testing::TestParamInfo<ServiceFakes::State>& info) {
                             return info.param == ServiceFakes::State::Down ? "ServerDown"
                                                                            : "ServerGarbage";
                         });

} // namespace
} // namespace scrivlet::e2e
