// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/UploadService.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/ui/CloudAppLoginViewController.h"
#include "sharing/ui/NamedImage.h"
#include "sharing/ui/ServicePreferencesViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace scrivlet::test {
namespace {

// Runs against the stored defaults and the process-wide clients that SharingTest provides.
class ServicePreferencesTest : public SharingTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the registrations land in the test's defaults.
        SharingTest::SetUp();
        // The link types as the program registers them at start-up.
        Client::registerDefaults();
    }
    void TearDown() override
    {
        // The clients live for the process: no sign-in may stay running into the next test.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !DropboxClient::shared().isAuthenticating(); }, 5000));
        // Restores the limit to 10 * 60 * 1000, undoing the 300 that some tests set.
        DropboxSession::shared().setSignInTimeLimitForTesting(10 * 60 * 1000);
        // Sheets are top-level widgets that outlive the pane, so they are closed before the next
        // test.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<CloudAppLoginViewController*>(window))
                window->close();
        }
        SharingTest::TearDown();
    }

    static QStringList items(const QComboBox* popUp)
    {
        QStringList titles;
        for (int i = 0; i < popUp->count(); ++i)
            titles << popUp->itemText(i);
        return titles;
    }

    // Returns the first visible sign-in sheet, or nullptr; closed sheets may linger as hidden
    // top-level widgets, so they are skipped.
    static CloudAppLoginViewController* openSheet()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* sheet = qobject_cast<CloudAppLoginViewController*>(window);
                sheet && sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }
};

TEST_F(ServicePreferencesTest, ChoosingDropboxShowsItsSignedOutViewAndLinkTypes)
{
    ServicePreferencesViewController pane;
    // The pane reads the stored type in its constructor, and the default 0 shows the no-service
    // view.
    EXPECT_EQ(pane.serviceType(), 0) << "the stored value is read at once";
    EXPECT_EQ(pane.box()->currentWidget(), pane.noServiceView());
    EXPECT_EQ(items(pane.uploadServicePopUpButton()), (QStringList{"None", "Dropbox", "CloudApp"}));

    // Index 1 of the service chooser is Dropbox; choosing it writes the stored type at once.
    pane.serviceTypeChanged(1);
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 1);
    EXPECT_EQ(pane.serviceType(), 1);
    EXPECT_EQ(pane.box()->currentWidget(), pane.signedOutView());
    EXPECT_EQ(pane.signInButton()->text(), "Sign in");
    EXPECT_TRUE(pane.signInButton()->isEnabled());
    EXPECT_FALSE(pane.signedOutImageView()->pixmap().isNull());
    EXPECT_EQ(items(pane.linkTypePopUpButton()),
              (QStringList{"Dropbox share page", "Scrivlet share page", "Actual image"}));
    // The link-type entries carry their numbers as item data, and an untouched Dropbox setting
    // reads 2.
    EXPECT_EQ(pane.linkTypePopUpButton()->currentData().toInt(), 2) << "never changed";

    // findData(1) picks the entry whose data is 1, so the index and the stored number may differ.
    pane.changeLinkType(pane.linkTypePopUpButton()->findData(1));
    EXPECT_EQ(defaults().integerValue(sharing::keys::dropboxLinkType), 1);
    EXPECT_EQ(defaults().integerValue(sharing::keys::cloudAppLinkType), 2) << "only Dropbox's";
}

// `userKey` is the defaults key whose text the account label shows once the service is signed in.
struct ServiceCase {
    const char* name;
    ServiceType type;
    QString userKey;
};

class ServiceStates : public ServicePreferencesTest,
                      public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceStates, SignedOutAndSignedInFollowTheAnnouncements)
{
    const ServiceCase& c = GetParam();
    // The type is stored before the pane is built, so the pane starts on that service's signed-out
    // view.
    defaults().setValue(sharing::keys::uploadServiceType, qint64(c.type));
    ServicePreferencesViewController pane;
    EXPECT_EQ(pane.box()->currentWidget(), pane.signedOutView());

    if (c.type == ServiceType::Dropbox)
        linkDropbox();
    else
        linkCloudApp();
    // Linking alone does not switch the view; the pane changes only on the sign-in announcement.
    defaults().setValue(c.userKey, QStringLiteral("Ada Lovelace"));
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignIn);
    EXPECT_EQ(pane.box()->currentWidget(), pane.signedInView());
    EXPECT_EQ(pane.accountLabel()->text(), "Ada Lovelace");
    EXPECT_FALSE(pane.signedInImageView()->pixmap().isNull());
    EXPECT_FALSE(pane.linkTypePopUpButton()->isHidden());
    EXPECT_FALSE(pane.shareLinkLabel()->isHidden());

    // Signing out unlinks the client and, with no other service linked, falls back to none.
    pane.signOut();
    EXPECT_EQ(pane.box()->currentWidget(), pane.noServiceView()) << "no other service is linked";
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 0);
    EXPECT_FALSE(Client::clientClassForSerivceType(qint64(c.type))->sharedClient()->isLinked());
}

INSTANTIATE_TEST_SUITE_P(
    EachService, ServiceStates,
    ::testing::Values(ServiceCase{"Dropbox", ServiceType::Dropbox, sharing::keys::dropboxUserName},
                      ServiceCase{"CloudApp", ServiceType::CloudApp, sharing::keys::cloudUserName}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicePreferencesTest, DropboxShowsItsSignInRunningAndFreesTheButtonWhenItFails)
{
    // A 300 limit lets the sign-in fail within the 5000 ms wait below.
    DropboxSession::shared().setSignInTimeLimitForTesting(300);
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    ServicePreferencesViewController pane;
    pane.signInButton()->click();
    EXPECT_EQ(pane.signInButton()->text(), "Signing in\u2026");
    EXPECT_FALSE(pane.signInButton()->isEnabled());
    ASSERT_EQ(m_opened.size(), 1u) << "the browser shows Dropbox's page";
    // Another announcement while it runs keeps the button waiting.
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignOut);
    EXPECT_FALSE(pane.signInButton()->isEnabled());

    // When the sign-in fails, the button is freed and the pane stays on the signed-out view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.signInButton()->isEnabled(); }, 5000));
    EXPECT_EQ(pane.signInButton()->text(), "Sign in");
    EXPECT_EQ(pane.box()->currentWidget(), pane.signedOutView());
}

TEST_F(ServicePreferencesTest, ASignInStartedElsewhereLeavesTheButtonFree)
{
    DropboxSession::shared().setSignInTimeLimitForTesting(300);
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    ServicePreferencesViewController pane;
    // The sign-in is started on the client directly, not through the pane.
    DropboxClient::shared().authenticateCompletion([](const std::optional<Error>&) {});
    ASSERT_TRUE(DropboxClient::shared().isAuthenticating());

    pane.signInButton()->click();
    // The pane did not start this sign-in, so its button stays free.
    EXPECT_TRUE(pane.signInButton()->isEnabled());
    EXPECT_EQ(pane.signInButton()->text(), "Sign in");
}

TEST_F(ServicePreferencesTest, CloudAppSignsInInItsSheet)
{
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    ServicePreferencesViewController pane;
    // The pane is shown so that it has a window to hold the sheet.
    pane.show();
    pane.signInButton()->click();
    CloudAppLoginViewController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), pane.window());
    // CloudApp waits in the sheet, so the pane's button stays enabled.
    EXPECT_TRUE(pane.signInButton()->isEnabled()) << "the sheet does the waiting";
    sheet->cancelButton()->click();
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(ServicePreferencesTest, AnUnknownStoredServiceShowsAsNone)
{
    // Numbers outside the listed services, both above and below them.
    for (const qint64 stored : {qint64(7), qint64(-3)}) {
        SCOPED_TRACE(stored);
        defaults().setValue(sharing::keys::uploadServiceType, stored);
        ServicePreferencesViewController pane;
        // The raw stored number is kept, even though no view matches it.
        EXPECT_EQ(pane.serviceType(), stored);
        EXPECT_EQ(pane.box()->currentWidget(), pane.noServiceView());
        EXPECT_EQ(pane.uploadServicePopUpButton()->currentIndex(), -1) << "no entry is chosen";
        pane.signOut();
        EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 0);
    }
}

TEST_F(ServicePreferencesTest, SigningOutFallsBackToAnotherLinkedServiceInEachServicesOrder)
{
    struct Case {
        qint64 leaving;
        std::vector<qint64> linked;
        qint64 expected;
    };
    // Each case gives the service left, the linked ones and the expected fallback. The order
    // depends on the service left: leaving 1 with 2 and 3 linked gives 3, but leaving 3 with 1 and
    // 2 linked gives 1. Leaving 0 or an unknown type gives 0.
    const Case cases[] = {
        {1, {}, 0},  {1, {2}, 2},    {1, {2, 3}, 3},    {2, {1}, 1}, {2, {1, 3}, 3},
        {3, {2}, 2}, {3, {1, 2}, 1}, {0, {1, 2, 3}, 0}, {7, {1}, 0}, {2, {2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaving);
        // The service being left is never counted as linked, just as the pane revokes it before
        // looking.
        const auto linked = [&](qint64 type) {
            return type != c.leaving && std::count(c.linked.begin(), c.linked.end(), type) > 0;
        };
        EXPECT_EQ(ServicePreferencesViewController::fallbackAfterSignOut(c.leaving, linked),
                  c.expected);
    }

    // The one just left is revoked first, so it is never the fallback.
    linkDropbox();
    linkCloudApp();
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    ServicePreferencesViewController pane;
    pane.signOut();
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 1);
    EXPECT_FALSE(CloudAppClient::shared().isLinked());
    EXPECT_EQ(pane.serviceType(), 1);
}

// The pictures the pane and the chooser name for each service they list, and the pop-up's
// white picture while its row is highlighted.
TEST_F(ServicePreferencesTest, EveryServiceHasItsPictures)
{
    for (const ServiceType type : {ServiceType::Dropbox, ServiceType::CloudApp}) {
        const ClientClass* service = Client::clientClassForSerivceType(qint64(type));
        SCOPED_TRACE(service->displayName.toStdString());
        // The two service pictures and the chooser's entry picture, named from the display name.
        for (const QString& name :
             {service->serviceImageLeft, service->serviceImageCentered,
              QStringLiteral("Service %1 MenuItem").arg(service->displayName)})
            EXPECT_FALSE(NamedImage::icon(name).isNull()) << name.toStdString();

        const QIcon menuItem =
            NamedImage::icon(QStringLiteral("Service %1 MenuItem").arg(service->displayName));
        // The picture drawn in selected mode is taken as ARGB32, so every pixel carries its alpha.
        const QImage highlighted = menuItem.pixmap(QSize(16, 16), QIcon::Selected)
                                       .toImage()
                                       .convertToFormat(QImage::Format_ARGB32);
        int white = 0;
        int other = 0;
        for (int y = 0; y < highlighted.height(); ++y) {
            for (int x = 0; x < highlighted.width(); ++x) {
                const QRgb pixel = highlighted.pixel(x, y);
                // Pixels under half opacity are skipped as background.
                if (qAlpha(pixel) < 128)
                    continue;
                (qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240 ? white : other)++;
            }
        }
        // The opaque part must be visibly drawn and wholly white.
        EXPECT_GT(white, 10);
        EXPECT_EQ(other, 0);
    }
    ServicePreferencesViewController pane;
    // Only the "None" entry has no picture.
    EXPECT_TRUE(pane.uploadServicePopUpButton()->itemIcon(0).isNull()) << "None has none";
    EXPECT_FALSE(pane.uploadServicePopUpButton()->itemIcon(1).isNull());
    EXPECT_FALSE(pane.uploadServicePopUpButton()->itemIcon(2).isNull());
}

TEST_F(ServicePreferencesTest, AnUploadFindingCloudAppSignedOutOpensTheSheet)
{
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    std::vector<Uploader::SignInOutcome> outcomes;
    UploadService service;
    // An upload sign-in with CloudApp stored but not linked opens the sheet, and the outcome waits
    // for the sheet.
    service.signIn(nullptr, [&](Uploader::SignInOutcome outcome, const std::optional<Error>&) {
        outcomes.push_back(outcome);
    });
    CloudAppLoginViewController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(outcomes.empty());
    // Dismissing the sheet reports exactly one NotSignedIn outcome.
    sheet->reject();
    EXPECT_EQ(outcomes, std::vector{Uploader::SignInOutcome::NotSignedIn});
}

} // namespace
} // namespace scrivlet::test
