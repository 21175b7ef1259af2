// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's share actions driven as a user drives them, from the share menu of an editor
// window, against loopback upload services, a recording clipboard and notification server, and
// a fake xdg-email.
#include "app/sharing/ShareFixture.h"

#include "platform/base/concurrency/ManualClock.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/services/DropboxSession.h"
#include "sharing/ui/ChooseServiceDialog.h"

#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace scrivlet::test {
namespace {

class ShareActionsTest : public ShareFixture {
protected:
    void TearDown() override
    {
        EXPECT_FALSE(DropboxClient::shared().isAuthenticating());
        ShareFixture::TearDown();
    }

    void chooseDropbox()
    {
        defaults().setValue(sharing::keys::uploadServiceType, int(ServiceType::Dropbox));
    }

    // Plays the browser after the Dropbox sign-in page: Dropbox sends it back with a code.
    void returnFromBrowser()
    {
        ASSERT_FALSE(m_opened.empty());
        const QUrl authorize = m_opened.back();
        const QUrlQuery params(authorize);
        QUrl back(params.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery("code=C0DE&state=" + params.queryItemValue("state"));
        QNetworkAccessManager nam;
        QNetworkReply* reply = nam.get(QNetworkRequest(back));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        delete reply;
    }

    ChooseServiceDialog* chooser() const
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ChooseServiceDialog*>(top);
                dialog && dialog->isVisible())
                return dialog;
        }
        return widget()->findChild<ChooseServiceDialog*>();
    }

    // Clicks the chooser's row `row` (0 Dropbox, 1 CloudApp, 2 Cancel).
    void clickChooserRow(int row)
    {
        ChooseServiceDialog* dialog = chooser();
        ASSERT_NE(dialog, nullptr);
        QListWidget* table = dialog->table();
        const QRect rect = table->visualItemRect(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        settle();
    }
};

TEST_F(ShareActionsTest, NoServiceChosenAsksThenSignsInThenUploads)
{
    serveUpload();
    const size_t uploadsTracked = segmentEvents(analytics::events::shareUpload);

    // First run: no service, so the chooser asks.
    choose(ExportActionType::Upload);
    settle();
    ASSERT_NE(chooser(), nullptr);
    EXPECT_TRUE(m_dropboxContent.requests().empty());

    // Second run: Dropbox chosen but signed out, so the browser sign-in starts.
    clickChooserRow(0);
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 1);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].path(), "/oauth2/authorize");
    EXPECT_EQ(overlayTexts(), QStringList{"Connect with Dropbox account"});

    // Third run, once signed in: the upload.
    returnFromBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_clipboard.texts.isEmpty(); }, 5000));
    EXPECT_EQ(m_clipboard.texts, QStringList{"https://www.dropbox.test/s/abc123/Shot.png?dl=0"});
    ASSERT_EQ(m_dropboxContent.requests().size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(m_dropboxContent.requests()[0].header("dropbox-api-arg"))
                  .object()
                  .value("path"),
              "/Shot.png");

    EXPECT_EQ(overlayTexts(), (QStringList{"URL copied to clipboard", "Open in browser"}));
    ASSERT_EQ(m_notifier.shown.size(), 1u);
    const UserNotification& posted = m_notifier.shown[0];
    EXPECT_EQ(posted.title, "Upload Complete");
    EXPECT_EQ(posted.informativeText, "Shot (1).png");
    EXPECT_EQ(posted.userInfo.value("link"), "https://www.dropbox.test/s/abc123/Shot.png?dl=0");
    EXPECT_EQ(posted.userInfo.value("forceShow"), QVariant(false));
    EXPECT_TRUE(draftWritten());
    expectUnlocked();
    EXPECT_TRUE(widget()->isVisible()) << "the window stays unless the setting says otherwise";

    EXPECT_EQ(outputs(), (std::vector<std::pair<QString, QString>>{{"Upload", "Image Link"}}));
    // Tracked on every run: chooser, sign-in, upload.
    expectSegment(analytics::events::shareUpload, uploadsTracked, 3);
}

TEST_F(ShareActionsTest, CancellingTheChooserEndsThere)
{
    const size_t uploadsTracked = segmentEvents(analytics::events::shareUpload);
    choose(ExportActionType::Upload);
    settle();
    clickChooserRow(2);
    EXPECT_EQ(chooser(), nullptr);
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 0);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_clipboard.texts.isEmpty());
    expectUnlocked();
    expectSegment(analytics::events::shareUpload, uploadsTracked, 1);
}

// With the service settings empty, as a fresh installation has them, the service picked in the
// chooser says that it is not set up and which settings to fill in where, and goes no further.
TEST_F(ShareActionsTest, AServiceThatIsNotSetUpSaysSoAndWhereToSetIt)
{
    using namespace sharing::keys;
    const struct {
        int row = 0;
        const char* message = nullptr;
        QStringList keys;
    } cases[] = {
        {0,
         "Dropbox is not set up",
         {dropboxAppKey, dropboxAuthorizeHost, dropboxApiHost, dropboxContentHost}},
        // CloudApp makes the share-page link (registered), which needs its host too.
        {1, "CloudApp is not set up", {cloudAppApiHost, shortLinkHost}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (const auto& [key, value] : settings())
            defaults().remove(key);
        defaults().remove(uploadServiceType);
        m_alerts.shown.clear();
        const size_t uploadsTracked = segmentEvents(analytics::events::shareUpload);
        // The share menu's items reach the active window.
        widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget()));

        choose(ExportActionType::Upload);
        settle();
        clickChooserRow(c.row);
        EXPECT_EQ(defaults().integerValue(uploadServiceType), c.row + 1) << "the choice is kept";
        ASSERT_EQ(m_alerts.shown.size(), 1u);
        const Alert& alert = m_alerts.shown[0];
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_TRUE(alert.informativeText.contains("\n" + c.keys.join("\n") + "\n"))
            << alert.informativeText.toStdString();
        EXPECT_TRUE(alert.informativeText.contains(defaults().filePath()))
            << alert.informativeText.toStdString();
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
        // Nothing blames the service, and nothing was started.
        EXPECT_TRUE(overlayTexts().isEmpty()) << overlayTexts().join(" | ").toStdString();
        EXPECT_TRUE(m_opened.empty()) << "no browser sign-in";
        EXPECT_TRUE(m_dropboxApi.requests().empty());
        EXPECT_TRUE(m_cloud.requests().empty());
        EXPECT_TRUE(m_clipboard.texts.isEmpty());
        expectUnlocked();

        // Asked again, it says so again, without the chooser.
        widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget()));
        choose(ExportActionType::Upload);
        settle();
        EXPECT_EQ(chooser(), nullptr);
        EXPECT_EQ(m_alerts.shown.size(), 2u);
        // Tracked on every run: the chooser, the choice and the second time.
        expectSegment(analytics::events::shareUpload, uploadsTracked, 3);
    }
}

TEST_F(ShareActionsTest, AFailedSignInIsShownAndNotRepeated)
{
    chooseDropbox();
    m_dropboxApi.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
        return json({{"error", "invalid_grant"}}, 400);
    });
    choose(ExportActionType::Upload);
    returnFromBrowser();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return overlayTexts().contains("There seems to be a problem on Dropbox's end"); },
        5000))
        << overlayTexts().join(" | ").toStdString();
    settle();
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    expectUnlocked();
}

// The window closes while the user signs in in the browser: nothing runs for it afterwards.
TEST_F(ShareActionsTest, ARepeatAfterSignInIsDroppedWhenTheWindowWent)
{
    chooseDropbox();
    serveUpload();
    choose(ExportActionType::Upload);
    ASSERT_EQ(m_opened.size(), 1u);
    m_document->close();
    settle();
    returnFromBrowser();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return DropboxClient::shared().isLinked() &&
                   !DropboxClient::shared().isAuthenticating();
        },
        5000));
    settle();
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    EXPECT_TRUE(m_clipboard.texts.isEmpty());
}

TEST_F(ShareActionsTest, CloseAfterUploadPostsANotificationShownEvenWhileActive)
{
    chooseDropbox();
    linkDropbox();
    serveUpload();
    defaults().setValue(share::keys::closeWindowAfterUpload, true);
    std::weak_ptr<Document> document = m_document;
    QPointer<EditorWindowWidget> window = widget();
    m_document.reset();

    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notifier.shown.empty(); }, 5000));
    EXPECT_EQ(m_notifier.shown[0].userInfo.value("forceShow"), QVariant(true));
    EXPECT_EQ(m_clipboard.texts.size(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return document.expired() || document.lock()->isClosed(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
}

TEST_F(ShareActionsTest, AWindowThatIsUploadingRefusesToClose)
{
    chooseDropbox();
    linkDropbox();
    m_dropboxContent.setDefaultResponse(FakeHttpResponse{200, "{}", "application/json", {}, true});
    choose(ExportActionType::Upload);
    ASSERT_TRUE(m_dropboxContent.waitForRequests(1));
    EXPECT_TRUE(controller().isUILocked());
    EXPECT_NE(widget()->findChild<QWidget*>(QStringLiteral("uiLockDimmingView")), nullptr);
    EXPECT_EQ(overlayTexts(), QStringList{"Uploading"});

    widget()->close();
    settle();
    EXPECT_TRUE(widget()->isVisible());
    EXPECT_FALSE(m_document->isClosed());
    // Commands wait too.
    EXPECT_FALSE(
        ResponderChain::shared().sendAction(QStringLiteral("copyImage"), nullptr, widget()));

    // The connection breaks (and a second try fails): the lock goes, and then the window can
    // close.
    m_dropboxContent.setDefaultResponse(json({{"error_summary", "nope"}}, 500));
    m_dropboxContent.dropConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isUILocked(); }, 5000));
    expectUnlocked();
    EXPECT_TRUE(m_notifier.shown.empty());
    widget()->close();
    settle();
    EXPECT_TRUE(m_document->isClosed());
}

// The window's clock is the test's, from before the window is made until after it has gone.
class ShareActionsOnManualClockTest : public ShareActionsTest {
protected:
    void SetUp() override
    {
        m_clock = std::make_unique<ManualClock>();
        ShareActionsTest::SetUp();
    }
    void TearDown() override
    {
        ShareActionsTest::TearDown();
        m_clock.reset();
    }

    std::unique_ptr<ManualClock> m_clock;
};

// Dropbox takes the upload and answers a byte at a time, so no idle timeout ever ends it: its
// deadline does, and the failure is shown and lets the window go.
TEST_F(ShareActionsOnManualClockTest, AnUploadAnsweredByteByByteFailsAtItsDeadline)
{
    chooseDropbox();
    linkDropbox();
    FakeHttpResponse drip{200, QByteArray(1 << 20, ' ')};
    drip.dripMs = 1;
    m_dropboxContent.setDefaultResponse(drip);
    choose(ExportActionType::Upload);
    ASSERT_TRUE(m_dropboxContent.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dropboxContent.bytesSent() >= 32; }, 5000));
    HttpRequest sent;
    sent.body = m_dropboxContent.requests()[0].body;
    const std::chrono::milliseconds deadline = HttpClient::deadlineFor(sent);

    m_clock->advance(deadline - std::chrono::milliseconds(1));
    settle();
    EXPECT_TRUE(controller().isUILocked()) << "released before the deadline";
    m_clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isUILocked(); }, 5000));
    // The overlay's fades run on the same clock.
    m_clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(overlayTexts().value(0), "There seems to be a problem on Dropbox's end");
    expectUnlocked();
    EXPECT_TRUE(m_clipboard.texts.isEmpty());
    EXPECT_TRUE(m_notifier.shown.empty());
    EXPECT_TRUE(DropboxClient::shared().isLinked());
}

// ---- Failures: each is shown, and nothing stays locked or spinning.

struct UploadFailure {
    const char* name;
    int status;          // of the Dropbox upload; 0: the service answers, see `raw`
    bool raw;            // the upload ends with a raw transport error that no client mapped
    const char* message; // the overlay's first line
};

class UploadFailureTest : public ShareActionsTest,
                          public ::testing::WithParamInterface<UploadFailure> {};

// Ends every upload with an error of the HTTP layer itself (domain "HTTP", code 2), as a client
// that passes its transport errors on would.
class RawErrorServices final : public Uploader {
public:
    explicit RawErrorServices(Uploader& services) : m_services(services) {}
    ServiceState selectedServiceState() override { return m_services.selectedServiceState(); }
    MissingSettings missingSettings() override { return m_services.missingSettings(); }
    QString signInMessage() override { return m_services.signInMessage(); }
    void chooseService(QObject* window, ChooserCompletion completion) override
    {
        m_services.chooseService(window, std::move(completion));
    }
    void signIn(QObject* window, SignInCompletion completion) override
    {
        m_services.signIn(window, std::move(completion));
    }
    void postUploadNotification(const QString& fileName, const QString& link,
                                bool forceShow) override
    {
        m_services.postUploadNotification(fileName, link, forceShow);
    }
    void uploadFile(const QString&, const Document*, UploadCompletion completion) override
    {
        QTimer::singleShot(0, [completion] {
            completion(QString(), QString(), Error(QStringLiteral("HTTP"), 2, "Host unreachable"));
        });
    }

private:
    Uploader& m_services;
};

TEST_P(UploadFailureTest, IsShownAndReleasesTheWindow)
{
    const UploadFailure& c = GetParam();
    chooseDropbox();
    linkDropbox();
    serveUpload();
    RawErrorServices raw(m_services);
    if (c.raw)
        Uploader::setShared(&raw);
    else
        m_dropboxContent.setHandler(
            [&c](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
                return json({{"error_summary", "nope"}}, c.status);
            });
    const size_t uploadsTracked = segmentEvents(analytics::events::shareUpload);

    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isUILocked(); }, 5000));
    settle();
    const QStringList texts = overlayTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QString::fromUtf8(c.message));
    EXPECT_FALSE(texts.contains("No Internet connection")) << texts.join(" | ").toStdString();
    expectUnlocked();
    EXPECT_TRUE(m_clipboard.texts.isEmpty());
    EXPECT_TRUE(m_notifier.shown.empty());
    EXPECT_FALSE(draftWritten());
    EXPECT_TRUE(outputs().empty());
    expectSegment(analytics::events::shareUpload, uploadsTracked, 1);
}

const UploadFailure kUploadFailures[] = {
    {"ServiceTrouble", 500, false, "There seems to be a problem on Dropbox's end"},
    {"SignInTurnedDown", 401, false, "Dropbox authentication failed"},
    {"RawHttpError", 0, true, "Something went wrong"},
};

INSTANTIATE_TEST_SUITE_P(Uploads, UploadFailureTest, ::testing::ValuesIn(kUploadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture too large to export fails the export: the alert says so and the upload's lock goes.
TEST_F(ShareActionsTest, AnExportFailureDuringAnUploadReleasesTheLock)
{
    chooseDropbox();
    linkDropbox();
    serveUpload();
    controller().resizeImage(100000);
    choose(ExportActionType::Upload);
    settle();
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].messageText, "Oh No! We had a problem exporting your file.");
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    expectUnlocked();
}

// ---- Copy and save

TEST_F(ShareActionsTest, CopyPutsThePictureOnTheClipboard)
{
    const size_t copies = segmentEvents(analytics::events::shareCopy);
    choose(ExportActionType::Copy);
    settle();
    ASSERT_EQ(m_clipboard.images.size(), 1u);
    EXPECT_EQ(m_clipboard.images[0].mimeType, "image/png");
    EXPECT_TRUE(m_clipboard.images[0].data.startsWith("\x89PNG"));
    EXPECT_EQ(QFileInfo(m_clipboard.images[0].filePath).fileName(), "Shot.png");
    EXPECT_EQ(overlayTexts(), QStringList{"Copied"});
    EXPECT_TRUE(draftWritten());
    EXPECT_EQ(outputs(), (std::vector<std::pair<QString, QString>>{{"Copy", "Image"}}));
    expectSegment(analytics::events::shareCopy, copies, 1);
}

TEST_F(ShareActionsTest, AFailedCopySaysSo)
{
    const size_t copies = segmentEvents(analytics::events::shareCopy);
    controller().resizeImage(100000);
    choose(ExportActionType::Copy);
    settle();
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].messageText, "Oh No! We had a problem exporting your file.");
    EXPECT_FALSE(overlayTexts().contains("Copied"));
    EXPECT_TRUE(outputs().empty());
    expectSegment(analytics::events::shareCopy, copies, 0);
}

TEST_F(ShareActionsTest, SaveOpensTheSaveSheetAndLeavesItsEventToTheExport)
{
    const size_t saves = segmentEvents(analytics::events::shareSave);
    choose(ExportActionType::Save);
    settle();
    ASSERT_EQ(m_savePanels.shown.size(), 1u);
    EXPECT_EQ(m_savePanels.shown[0].name, "Shot");
    EXPECT_TRUE(outputs().empty()) << "the export sends Save once the file is written";
    expectSegment(analytics::events::shareSave, saves, 1);
}

// ---- The lock around a GIF, and where an action came from

// A recording's GIF is made for an upload or a drag: the window shows "Creating GIF" and stays
// locked until its own document's GIF is done; the lock nests inside an upload's.
TEST_F(ShareActionsTest, ItsOwnDocumentsGIFLocksTheWindowUntilItEnds)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    Document other(&m_pool);
    center.post(Document::generatingGIFStartNotification, &other);
    EXPECT_FALSE(controller().isUILocked());

    controller().shareActions().lockUI();
    center.post(Document::generatingGIFStartNotification, m_document.get());
    EXPECT_EQ(controller().shareActions().uiLock().count(), 2u);
    EXPECT_EQ(overlayTexts(), QStringList{"Creating GIF"});
    center.post(Document::generatingGIFEndNotification, m_document.get());
    EXPECT_TRUE(controller().isUILocked()) << "the upload's lock is still held";
    EXPECT_NE(widget()->findChild<QWidget*>(QStringLiteral("uiLockDimmingView")), nullptr);
    controller().shareActions().unlockUI();
    expectUnlocked();
    // A release without a lock changes nothing.
    controller().shareActions().unlockUI();
    EXPECT_EQ(controller().shareActions().uiLock().count(), 0u);
    controller().shareActions().lockUI();
    EXPECT_EQ(controller().shareActions().uiLock().count(), 1u);
    controller().shareActions().unlockUI();
}

// From the keyboard, copy and upload mark their tips as seen; with the mouse they leave them.
TEST_F(ShareActionsTest, KeyboardSharesMarkTheirTipsSeen)
{
    for (const QString& key : {proTipKeys::copy, proTipKeys::upload})
        defaults().remove(key);
    choose(ExportActionType::Copy);
    settle();
    EXPECT_FALSE(defaults().boolValue(proTipKeys::copy));

    InputOrigin::overrideForTesting(InputKind::Key);
    choose(ExportActionType::Copy);
    choose(ExportActionType::Upload);
    settle();
    EXPECT_TRUE(defaults().boolValue(proTipKeys::copy));
    EXPECT_TRUE(defaults().boolValue(proTipKeys::upload));
    for (const QString& key : {proTipKeys::copy, proTipKeys::upload})
        defaults().remove(key);
    clickChooserRow(2);
}

} // namespace
} // namespace scrivlet::test
