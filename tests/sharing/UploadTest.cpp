// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "analytics/AnalyticsConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "sharing/ServiceError.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/services/DropboxRequests.h"
#include "sharing/uploads/LinkShortener.h"
#include "support/DigestServer.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace scrivlet::test {
namespace {

// What one upload's completion handed back, plus two counts read inside the completion itself, so
// a test can tell what had already happened when the caller was told and what happened only
// afterwards.
struct Result {
    QString link;
    QString fileName;
    std::optional<Error> error;
    // Requests the Segment fake had when the completion ran.
    size_t segmentRequests = 0;
    // Recent uploads in the history when the completion ran; a value of 0 there, with 1 entry once
    // upload returns, shows the history entry is written after the completion, not before.
    size_t historyCount = 0;
};

// Each test starts with a temporary directory holding Shot.png, whose bytes are "PNGDATA"; the
// fake servers inherited from SharingTest are given handlers or queued answers by each test before
// it uploads.
class UploadTest : public SharingTest {
protected:
    void SetUp() override
    {
        SharingTest::SetUp();
        // The file sits inside m_dir, so the QTemporaryDir removes it when the fixture is
        // destroyed.
        m_file = m_dir.filePath(QStringLiteral("Shot.png"));
        QFile file(m_file);
        // ASSERT here stops the test if the file cannot be created, since every upload below reads
        // it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PNGDATA");
    }

    // Builds a document with a 2×2 image at the given PPI; the share-page cases show what it
    // changes: at 144 PPI with auto scaling disabled the page link ends in "&s=2", and without
    // that setting it ends in "/".
    std::unique_ptr<Document> documentAtPpi(double ppi)
    {
        auto doc = std::make_unique<Document>();
        doc->setImage(
            std::make_unique<Image>(Picture::fromPixels(QImage(2, 2, QImage::Format_ARGB32))));
        doc->image()->setPPI(ppi);
        return doc;
    }

    // Starts the upload, then pumps the event loop twice, each time for at most 5 seconds: first
    // until the completion has run, then until the client's uploadCount is back to 0. If the
    // completion never ran, a default Result with an empty link and no error is returned after the
    // wait has already failed the test.
    Result upload(UploadingClient& client, const Document* document = nullptr)
    {
        std::optional<Result> result;
        client.uploadFile(
            m_file, document,
            [&](const QString& link, const QString& name, const std::optional<Error>& e) {
                // A second call is reported as a failure, but it still overwrites the stored
                // result.
                EXPECT_FALSE(result.has_value()) << "the completion runs once";
                // Both counts are sampled here, inside the callback, so they describe the state at
                // completion time and not after upload returns.
                result = Result{link, name, e, segmentServer().requests().size(),
                                HistoryManager::sharedManager().recentUploads().size()};
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        // The client lets the upload go on a later turn.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.uploadCount() == 0; }, 5000));
        return result.value_or(Result{});
    }

    // The content endpoint answers with the path "/Shot (1).png", a different name from the
    // "/Shot.png" that was sent, and the API endpoint answers with the given shared link; tests
    // pass their own link to see how a bad one is handled.
    void serveDropbox(const QString& link =
                          QStringLiteral("https://www.dropbox.test/s/abc123/Shot%20(1).png?dl=0"))
    {
        m_dropboxContent.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json({{"path_display", "/Shot (1).png"}});
        });
        m_dropboxApi.setHandler([link](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json({{"url", link}});
        });
    }

    void serveBitly()
    {
        m_bitly.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json(
                {{"status_code", 200}, {"data", QJsonObject{{"url", "https://bit.ly/short"}}}});
        });
    }

    QTemporaryDir m_dir;
    QString m_file;
};

// One row per Dropbox link type: the settings to apply (linkType, ppi, fixedScale), the link the
// completion must receive, the page link the shortener must be asked for (nullptr when it must not
// be called) and how many uploadDropbox analytics events must be added.
struct DropboxLinkCase {
    const char* name;
    int linkType;
    double ppi;
    bool fixedScale;
    const char* link;
    const char* shortened; // the page link sent to the shortener, or nullptr
    size_t events;
};

class DropboxLinkTest : public UploadTest, public ::testing::WithParamInterface<DropboxLinkCase> {};

// Checks, for each case, the upload request, the shared-link request, the shortener call, the
// history entry and the analytics count together.
TEST_P(DropboxLinkTest, FormsTheChosenLink)
{
    const DropboxLinkCase& c = GetParam();
    linkDropbox();
    serveDropbox();
    serveBitly();
    // The link type and the auto-scaling switch come from defaults, so both are set before the
    // upload starts.
    defaults().setValue(sharing::keys::dropboxLinkType, c.linkType);
    defaults().setValue(QStringLiteral("kDisableAutoScalingKey"), c.fixedScale);
    // Events are counted as a difference because the analytics fake may already hold events from
    // earlier work.
    const size_t eventsBefore = segmentEvents(analytics::events::uploadDropbox);
    const auto doc = documentAtPpi(c.ppi);

    const Result result = upload(DropboxClient::shared(), doc.get());
    ASSERT_FALSE(result.error.has_value());
    EXPECT_EQ(result.link, QString::fromUtf8(c.link));
    EXPECT_EQ(result.fileName, "Shot (1).png");
    EXPECT_EQ(result.historyCount, 0u) << "recorded after the completion";
    // After upload returns, exactly one history entry exists, holding the link the completion got,
    // 1, the link type and the name the server gave back.
    ASSERT_EQ(HistoryManager::sharedManager().recentUploads().size(), 1u);
    EXPECT_EQ(HistoryManager::sharedManager().recentUploads()[0],
              HistoryItem(result.link, 1, c.linkType, "Shot (1).png"));

    const FakeHttpRequest& sent = m_dropboxContent.requests().at(0);
    EXPECT_EQ(sent.path, "/2/files/upload");
    EXPECT_EQ(sent.body, "PNGDATA");
    EXPECT_EQ(sent.header("authorization"), "Bearer at1");
    // The argument asks for "/Shot.png" with mode "add" and autorename true, so a clash with an
    // existing file yields a new name; the shared-link request must then use that returned name,
    // "/Shot (1).png", not the local one.
    EXPECT_EQ(QJsonDocument::fromJson(sent.header("dropbox-api-arg")).object(),
              (QJsonObject{
                  {"path", "/Shot.png"}, {"mode", "add"}, {"autorename", true}, {"mute", false}}));
    EXPECT_EQ(m_dropboxApi.requests().at(0).json().object().value("path").toString(),
              "/Shot (1).png");

    if (c.shortened) {
        ASSERT_EQ(m_bitly.requests().size(), 1u);
        // The recorded path carries the query string; putting a scheme and host in front lets QUrl
        // parse it, so longUrl can be read fully decoded.
        const QUrlQuery query(QUrl(QString::fromLatin1("http://x" + m_bitly.requests()[0].path)));
        EXPECT_EQ(query.queryItemValue("longUrl", QUrl::FullyDecoded),
                  QString::fromUtf8(c.shortened));
    } else {
        EXPECT_TRUE(m_bitly.requests().empty());
    }
    // The analytics event may arrive after the completion, so the count is waited for rather than
    // read once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return segmentEvents(analytics::events::uploadDropbox) == eventsBefore + c.events; },
        5000));
}

const DropboxLinkCase kDropboxLinks[] = {
    {"ServicePage", 0, 72, false, "https://www.dropbox.test/s/abc123/Shot%20(1).png?dl=0", nullptr,
     0},
    {"ActualImage", 1, 72, false, "https://dl.dropbox.test/s/abc123/Shot%20(1).png", nullptr, 1},
    {"SharePage", 2, 144, false, "https://bit.ly/short",
     "https://short.test/?d=abc123/Shot%20%281%29.png/", 1},
    {"SharePageAtPixelSize", 2, 144, true, "https://bit.ly/short",
     "https://short.test/?d=abc123/Shot%20%281%29.png&s=2", 1},
};

// Each instance is named after its case, so a failure reads as, for example,
// Links/DropboxLinkTest.FormsTheChosenLink/SharePage.
INSTANTIATE_TEST_SUITE_P(Links, DropboxLinkTest, ::testing::ValuesIn(kDropboxLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// For the share-page type (here the type the defaults already hold), the analytics event is sent
// before the shortener answers, and a broken shortener connection ends the upload with the long
// page link, not an error.
TEST_F(UploadTest, DropboxSharePageIsReportedWhileTheShortenerWorks)
{
    linkDropbox();
    serveDropbox();
    // The queued response holds the shortener's request open, so the upload stays waiting on it
    // until the connections are dropped.
    FakeHttpResponse hang;
    hang.hang = true;
    m_bitly.enqueue(hang);
    const size_t before = segmentEvents(analytics::events::uploadDropbox);
    bool completed = false;
    QString link;
    DropboxClient::shared().uploadFile(
        m_file, nullptr, [&](const QString& l, const QString&, const std::optional<Error>&) {
            completed = true;
            link = l;
        });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return segmentEvents(analytics::events::uploadDropbox) == before + 1; }, 5000));
    // The event is already counted while the completion has not run yet.
    EXPECT_FALSE(completed);
    // The shortener's connection breaks: the upload ends with the long link.
    m_bitly.dropConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 5000));
    // The page link built from the shared link is handed back when the shortener gives no answer.
    EXPECT_EQ(link, "https://short.test/?d=abc123/Shot%20%281%29.png/");
    // Even after the completion, the client keeps counting the upload until a later turn of the
    // event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DropboxClient::shared().uploadCount() == 0; }, 5000));
}

TEST_F(UploadTest, ASharePageNeedsTwoPathSegments)
{
    linkDropbox();
    serveDropbox(QStringLiteral("https://www.dropbox.test/Shot.png?dl=0"));
    const Result result = upload(DropboxClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 3);
    EXPECT_TRUE(result.link.isEmpty());
    EXPECT_TRUE(HistoryManager::sharedManager().recentUploads().empty());
    EXPECT_TRUE(DropboxClient::shared().isLinked()) << "no sign-out";
}

// A 401 from the upload itself, reporting an invalid access token, gives code 1 with serviceName
// "Dropbox", unlinks the account, posts one "signOut" and logs the failure without the token
// "at1".
TEST_F(UploadTest, DropboxAuthenticationFailureSignsOut)
{
    linkDropbox();
    m_dropboxContent.enqueue({401, R"({"error_summary":"invalid_access_token/"})"});
    LogCapture log;
    const Result result = upload(DropboxClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 1);
    EXPECT_EQ(result.error->userInfo.value("serviceName"), "Dropbox");
    EXPECT_FALSE(DropboxClient::shared().isLinked());
    EXPECT_EQ(m_posted, (std::vector<QString>{"signOut"}));
    const QStringList lines = log.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith("uploadFileFailedWithError: ");
    }));
    EXPECT_FALSE(logged(log, "at1"));
}

// A 401 from the shared-link endpoint also gives code 1, but unlike a 401 from the upload it keeps
// the account linked and posts nothing.
TEST_F(UploadTest, DropboxSharedLinkFailureNeverSignsOut)
{
    linkDropbox();
    serveDropbox();
    // Clearing the handler lets the queued 401 answer the request instead.
    m_dropboxApi.setHandler(nullptr);
    m_dropboxApi.enqueue({401, "{}"});
    const Result result = upload(DropboxClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 1);
    EXPECT_TRUE(DropboxClient::shared().isLinked());
    EXPECT_TRUE(m_posted.empty());
}

TEST_F(UploadTest, DropboxReusesAnExistingSharedLink)
{
    linkDropbox();
    serveDropbox();
    defaults().setValue(sharing::keys::dropboxLinkType, 0);
    m_dropboxApi.setHandler(nullptr);
    // A 409 with shared_link_already_exists makes the client ask list_shared_links, and the first
    // listed url becomes the link.
    m_dropboxApi.enqueue(json({{"error_summary", "shared_link_already_exists/.."}}, 409));
    m_dropboxApi.enqueue(json(
        {{"links", QJsonArray{QJsonObject{{"url", "https://www.dropbox.test/s/e/x.png?dl=0"}}}}}));
    const Result result = upload(DropboxClient::shared());
    EXPECT_EQ(result.link, "https://www.dropbox.test/s/e/x.png?dl=0");
    EXPECT_EQ(m_dropboxApi.requests().at(1).path, "/2/sharing/list_shared_links");
}

TEST_F(UploadTest, DropboxOfflineIsCodeTwoAndServerTroubleCodeThree)
{
    linkDropbox();
    m_dropboxContent.enqueue({503, "{}"});
    // A 503 from the content server is code 3; both calls assume an error was returned.
    EXPECT_EQ(upload(DropboxClient::shared()).error->code, 3);
    // With reachability overridden and the content server closed, the same upload gives code 2;
    // neither failure unlinks the account.
    NetworkReachability::overrideForTesting(true);
    m_dropboxContent.close();
    EXPECT_EQ(upload(DropboxClient::shared()).error->code, 2);
    EXPECT_TRUE(DropboxClient::shared().isLinked());
}

// The path holds a quote, a JSON fragment and a non-ASCII letter; the header must be all bytes
// below 0x80, must parse back to the same path, and mode must stay "add", so text inside the path
// never becomes a key of its own.
TEST_F(UploadTest, DropboxArgumentHeaderIsAsciiJson)
{
    const QByteArray arg =
        DropboxRequests::uploadArgument(QStringLiteral("/x\",\"mode\":\"overwrite é.png"));
    for (const char c : arg)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    const QJsonObject parsed = QJsonDocument::fromJson(arg).object();
    EXPECT_EQ(parsed.value("path").toString(), QStringLiteral("/x\",\"mode\":\"overwrite é.png"));
    EXPECT_EQ(parsed.value("mode").toString(), "add");
}

// ---- CloudApp ----

class CloudAppUploadTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        linkCloudApp(QStringLiteral("ada@example.com"), QStringLiteral("pw"));
        serveCloudApp();
        // This Location must match the second path the API handler knows; any other address gets a
        // 404 from it.
        m_storage.setDefaultResponse(
            FakeHttpResponse{303,
                             "",
                             "text/plain",
                             {{"Location", "https://cloud.test/items/s3?bucket=b&key=items%2F7"}}});
        serveBitly();
    }

    // The API's side of an upload, ending with an item of these links.
    void
    serveCloudApp(const QString& pageLink = QStringLiteral("https://cl.test/p4g3"),
                  const QString& fileLink = QStringLiteral("https://f.cl.test/items/7X/Shot.png"))
    {
        // The three steps run through this handler and storage: /items/new hands out the storage
        // url and form fields, storage redirects, and the redirect target returns the item, whose
        // url is the page link and whose remote_url is the file link. Both answers go through
        // m_digest.guard, which was built with the linked email and password.
        m_cloud.setHandler([this, pageLink,
                            fileLink](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
            if (r.path == "/items/new")
                return m_digest.guard(r,
                                      json({{"url", "https://storage.test/upload"},
                                            {"params", QJsonObject{{"key", "items/7/${filename}"},
                                                                   {"acl", "public-read"},
                                                                   {"policy", "cG9s"},
                                                                   {"size", 5}}}}));
            if (r.path == "/items/s3?bucket=b&key=items%2F7")
                return m_digest.guard(
                    r, json({{"name", "Shot.png"}, {"url", pageLink}, {"remote_url", fileLink}}));
            // Anything else, including a redirect to a different key, is answered with 404.
            return FakeHttpResponse{404, "{}"};
        });
    }

    // Built with the same email and password that SetUp links, so uploads pass unless a test
    // changes the stored password.
    DigestServer m_digest{"ada@example.com", "pw"};
};

struct CloudAppLinkCase {
    const char* name;
    int linkType;
    const char* link;
};

class CloudAppLinkTest : public CloudAppUploadTest,
                         public ::testing::WithParamInterface<CloudAppLinkCase> {};

// Covers every link type: the upload succeeds, the expected link and name come back, one
// uploadCloudApp event is added, and the storage form is checked field by field.
TEST_P(CloudAppLinkTest, UploadsInThreeStepsAndFormsTheChosenLink)
{
    const CloudAppLinkCase& c = GetParam();
    defaults().setValue(sharing::keys::cloudAppLinkType, c.linkType);
    const size_t before = segmentEvents(analytics::events::uploadCloudApp);
    LogCapture log;

    const Result result = upload(CloudAppClient::shared());
    // The streamed message is built only when the assertion fails, that is, only when an error
    // exists to describe.
    ASSERT_FALSE(result.error.has_value()) << result.error->description.toStdString();
    EXPECT_EQ(result.link, QString::fromUtf8(c.link));
    EXPECT_EQ(result.fileName, "Shot.png");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return segmentEvents(analytics::events::uploadCloudApp) == before + 1; }, 5000));

    // The storage form gets the fields, then the file, and never the credentials.
    ASSERT_EQ(m_storage.requests().size(), 1u);
    const FakeHttpRequest& form = m_storage.requests()[0];
    EXPECT_EQ(form.path, "/upload");
    // The storage host receives no authorization header.
    EXPECT_TRUE(form.header("authorization").isEmpty());
    const std::vector<MultipartPart> parts = parseMultipart(form);
    // Four fields from /items/new plus the file, and the file must come last.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts.back().disposition, "form-data; name=\"file\"; filename=\"Shot.png\"");
    EXPECT_EQ(parts.back().data, "PNGDATA");
    // Finds a field by its exact Content-Disposition; "<missing>" makes an absent field fail the
    // comparison with a readable value.
    const auto field = [&](const QByteArray& name) {
        for (const MultipartPart& p : parts) {
            if (p.disposition == "form-data; name=\"" + name + '"')
                return p.data;
        }
        return QByteArray("<missing>");
    };
    // "${filename}" is posted as the API gave it, not filled in by the client.
    EXPECT_EQ(field("key"), "items/7/${filename}");
    EXPECT_EQ(field("size"), "5");
    EXPECT_FALSE(logged(log, QStringLiteral("pw")));
}

// Type 0 hands out the item's url, type 1 its remote_url, and type 2 the shortened page link.
const CloudAppLinkCase kCloudAppLinks[] = {
    {"ServicePage", 0, "https://cl.test/p4g3"},
    {"ActualImage", 1, "https://f.cl.test/items/7X/Shot.png"},
    {"SharePage", 2, "https://bit.ly/short"},
};

INSTANTIATE_TEST_SUITE_P(Links, CloudAppLinkTest, ::testing::ValuesIn(kCloudAppLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that is no web address, or one too long to keep, fails the upload from every service
// alike (and is never shortened: the shortener's answer falls back to the long link).
class HostileLinkTest : public CloudAppUploadTest,
                        public ::testing::WithParamInterface<HostileLink> {
protected:
    // Each service must fail with code 3 under its own service name, hand out no link and leave
    // the history empty; `service` labels every failure message.
    void expectFailedAndUnrecorded(const Result& result, const char* service)
    {
        ASSERT_TRUE(result.error.has_value()) << service << " handed out the link";
        EXPECT_EQ(result.error->code, 3) << service;
        EXPECT_EQ(ServiceError::serviceName(*result.error), QString::fromUtf8(service));
        EXPECT_TRUE(result.link.isEmpty()) << service;
        EXPECT_TRUE(HistoryManager::sharedManager().recentUploads().empty()) << service;
    }
};

// One bad link is tried in four places: as Dropbox's shared link, as CloudApp's page link, as
// CloudApp's file link, and as the shortener's answer.
TEST_P(HostileLinkTest, FailsTheUpload)
{
    const QString& link = GetParam().link;
    const QString good = QStringLiteral("https://f.cl.test/items/7X/Shot.png");

    linkDropbox();
    serveDropbox(link);
    defaults().setValue(sharing::keys::dropboxLinkType, int(LinkType::ServicePage));
    expectFailedAndUnrecorded(upload(DropboxClient::shared()), "Dropbox");
    EXPECT_TRUE(DropboxClient::shared().isLinked()) << "no sign-out for a bad answer";

    defaults().setValue(sharing::keys::cloudAppLinkType, int(LinkType::ServicePage));
    // Only the link the chosen type hands out is bad; the other one is good, so the failure can
    // only come from the link that was chosen.
    serveCloudApp(link, good);
    expectFailedAndUnrecorded(upload(CloudAppClient::shared()), "CloudApp");
    defaults().setValue(sharing::keys::cloudAppLinkType, int(LinkType::ActualImage));
    serveCloudApp(good, link);
    expectFailedAndUnrecorded(upload(CloudAppClient::shared()), "CloudApp");
    EXPECT_TRUE(CloudAppClient::shared().isLinked());

    // The reply is built directly, so linkFromReply is checked without a server: given a bad url
    // in the answer, it returns the long link passed in.
    HttpReply shortened;
    shortened.status = 200;
    shortened.body =
        QJsonDocument(QJsonObject{{"status_code", 200}, {"data", QJsonObject{{"url", link}}}})
            .toJson(QJsonDocument::Compact);
    EXPECT_EQ(LinkShortener::linkFromReply(shortened, good), good);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileLinkTest, ::testing::ValuesIn(hostileLinks()),
                         [](const auto& info) { return std::string(info.param.name); });

// The shortener is given a page formed from the file's address, not from the page link: remote_url
// ".../items/7X/Shot.png" becomes "c=7X/Shot.png", and "&s=2" is added for 144 PPI at fixed scale.
TEST_F(CloudAppUploadTest, SharePageIsFormedFromTheFilesAddress)
{
    defaults().setValue(QStringLiteral("kDisableAutoScalingKey"), true);
    defaults().setValue(sharing::keys::cloudAppLinkType, 2);
    const auto doc = documentAtPpi(144);
    upload(CloudAppClient::shared(), doc.get());
    ASSERT_EQ(m_bitly.requests().size(), 1u);
    const QUrlQuery query(QUrl(QString::fromLatin1("http://x" + m_bitly.requests()[0].path)));
    EXPECT_EQ(query.queryItemValue("longUrl", QUrl::FullyDecoded),
              "https://short.test/?c=7X/Shot.png&s=2");
}

// A Location on another host is not requested: the upload fails with code 3 and the account stays
// linked.
TEST_F(CloudAppUploadTest, ARedirectElsewhereIsNotFollowed)
{
    m_storage.setDefaultResponse(
        FakeHttpResponse{303, "", "text/plain", {{"Location", "https://evil.test/items/1"}}});
    const Result result = upload(CloudAppClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 3);
    EXPECT_TRUE(CloudAppClient::shared().isLinked());
}

// Replacing the stored password with "stale" makes the digest check refuse it: code 1, the account
// is unlinked, one "signOut" is posted and a "[FAIL]: " line is logged.
TEST_F(CloudAppUploadTest, ATurnedDownPasswordSignsOut)
{
    m_keychain->setString(QStringLiteral("CloudApp/ada@example.com"), QStringLiteral("stale"));
    LogCapture log;
    const Result result = upload(CloudAppClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 1);
    EXPECT_FALSE(CloudAppClient::shared().isLinked());
    EXPECT_EQ(m_posted, (std::vector<QString>{"signOut"}));
    const QStringList lines = log.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("[FAIL]: "); }));
}

// The keyring of the tests, which stops answering after a number of reads: a keyring that times
// out between the check that the account is linked and the upload's own read of the password.
class KeyringFailingAfter final : public Keychain {
public:
    // `reads` is how many reads are passed through to the memory keyring before every later read
    // fails.
    KeyringFailingAfter(std::shared_ptr<MemoryKeychain> keychain, int reads)
        : m_keychain(std::move(keychain)), m_reads(reads)
    {
    }
    std::optional<QString> string(const QString& key, Error* error) override
    {
        // The count is decremented after the test, so with reads = 1 the first read succeeds and
        // every read after it fails.
        if (m_reads-- > 0)
            return m_keychain->string(key, error);
        // The error is filled in only when the caller asks for one.
        if (error)
            *error = Error{errorDomain, int(ErrorCode::Unavailable),
                           QStringLiteral("The keyring did not answer.")};
        return std::nullopt;
    }
    // Writes and removes still reach the memory keyring, so failing reads never touch the stored
    // password.
    std::optional<Error> setString(const QString& key, const QString& value) override
    {
        return m_keychain->setString(key, value);
    }
    std::optional<Error> remove(const QString& key) override { return m_keychain->remove(key); }

private:
    std::shared_ptr<MemoryKeychain> m_keychain;
    int m_reads;
};

// A keyring that cannot be read is no turned-down password: nothing is sent, the error says
// why, and the account stays signed in with its password kept.
TEST_F(CloudAppUploadTest, AnUnreadableKeyringSendsNothingAndKeepsTheAccount)
{
    // The shared keyring is put back right after the upload and before any ASSERT, which would
    // otherwise return early and leave the failing keyring in place for later tests.
    Keychain::setShared(std::make_shared<KeyringFailingAfter>(m_keychain, 1));
    const Result result = upload(CloudAppClient::shared());
    Keychain::setShared(m_keychain);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 3);
    // The error is code 3 and carries the keyring's own text, not a wrong-password message.
    EXPECT_EQ(result.error->description, QStringLiteral("The keyring did not answer."));
    EXPECT_TRUE(m_cloud.requests().empty());
    EXPECT_TRUE(m_storage.requests().empty());
    EXPECT_TRUE(m_posted.empty());
    EXPECT_TRUE(CloudAppClient::shared().isLinked());
    EXPECT_EQ(m_keychain->entries().value(QStringLiteral("CloudApp/ada@example.com")),
              QStringLiteral("pw"));
}

// Every API answer says no uploads remain: the result is code 3 and storage is never contacted.
TEST_F(CloudAppUploadTest, NoMoreUploadsAllowedIsAServiceProblem)
{
    m_cloud.setHandler([this](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        return m_digest.guard(r, json({{"uploads_remaining", 0}}));
    });
    const Result result = upload(CloudAppClient::shared());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, 3);
    EXPECT_TRUE(m_storage.requests().empty());
}

} // namespace
} // namespace scrivlet::test
