// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/ServiceError.h"
#include "sharing/clients/OrveltClient.h"
#include "sharing/uploads/OrveltUpload.h"
#include "support/DigestServer.h"

#include <QTemporaryDir>

namespace scrivlet::test {
namespace {

// What the completion of OrveltClient::uploadFile handed back. It is left default-constructed when
// the wait in upload() times out, so later checks fail on empty values and do not crash.
struct Outcome {
    QString link;
    QString fileName;
    std::optional<Error> error;
};

// The fake /files answer. Its bucket "shots-1" is the one whose host, shots-1.s3.test, SharingTest
// routes to m_orveltStorage. The form tests expect only six of its keys to become storage fields,
// plus sessionToken under another name; "bucket", "fileId" and "unlisted" do not appear in the
// form.
const QJsonObject kPermission{{"bucket", "shots-1"},
                              {"fileId", "f-42"},
                              {"key", "uploads/f-42"},
                              {"acl", "public-read"},
                              {"AWSAccessKeyId", "AKIAEXAMPLE"},
                              {"Content-Type", "image/png"},
                              {"policy", "cG9saWN5"},
                              {"signature", "c2ln"},
                              {"sessionToken", "session-1"},
                              {"unlisted", "never sent"}};

// Each test gets a fresh file named "Shot 1.png", holding qstrlen(kData) bytes, in a temporary
// directory, together with a stored Orvelt sign-in whose token is "orvelt-token-1".
class OrveltUploadTest : public SharingTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it installs the routes and the keychain that
        // linkOrvelt and the uploads rely on.
        SharingTest::SetUp();
        m_file = m_dir.filePath(QStringLiteral("Shot 1.png"));
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kData);
        linkOrvelt();
    }

    // The service answers: the permission, 204 from the storage, the link id.
    void serve(const QJsonObject& permission = kPermission,
               const QJsonObject& completion = {{"id", "s7Xk"}})
    {
        // The handler returns the permission only for the exact path "/files"; every other API
        // request, here the completion, gets `completion`. Both objects are captured by value, so
        // a later serve() call replaces them without touching the earlier closure.
        m_orveltApi.setHandler(
            [permission, completion](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
                if (r.path == "/files")
                    return json(permission);
                return json(completion);
            });
        // Every storage request is answered with 204. The failure cases show that only this status
        // counts as a stored file.
        m_orveltStorage.setDefaultResponse(FakeHttpResponse{204, "", "text/plain"});
    }

    // Starts an upload through the shared client and spins the event loop for up to 10 s until the
    // completion has run. It then checks that no upload is still counted as running.
    Outcome upload()
    {
        std::optional<Outcome> outcome;
        OrveltClient::shared().uploadFile(
            m_file, nullptr,
            [&](const QString& link, const QString& name, const std::optional<Error>& e) {
                EXPECT_FALSE(outcome.has_value()) << "the completion runs once";
                outcome = Outcome{link, name, e};
            });
        // qWaitFor processes events while it waits, which is what lets the fakes' replies reach
        // the client on this thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_EQ(OrveltClient::shared().runningUploads(), 0u);
        return outcome.value_or(Outcome{});
    }

    // Matches paths exactly, so "/files" does not pick up "/files/f-42/complete".
    std::vector<FakeHttpRequest> apiRequests(const QByteArray& path) const
    {
        std::vector<FakeHttpRequest> found;
        for (const FakeHttpRequest& r : m_orveltApi.requests()) {
            if (r.path == path)
                found.push_back(r);
        }
        return found;
    }

    static constexpr const char* kData = "\x89PNG-bytes";
    QTemporaryDir m_dir;
    QString m_file;
};

// The expected order is plain byte order: 'A'–'Z' (0x41–0x5A) come before 'a'–'z' (0x61–0x7A).
// sessionToken is sent as x-amz-security-token, which therefore sorts last.
TEST(OrveltUploadFormTest, StorageFieldsAreTheListedOnesInByteOrder)
{
    const auto fields = OrveltUpload::storageFormFields(kPermission);
    std::vector<QString> names;
    for (const auto& [name, value] : fields)
        names.push_back(name);
    // Capitals first: a sort that ignores case or follows the locale puts "acl" first.
    EXPECT_EQ(names, (std::vector<QString>{"AWSAccessKeyId", "Content-Type", "acl", "key", "policy",
                                           "signature", "x-amz-security-token"}));
    EXPECT_EQ(fields.back().second, QStringLiteral("session-1"));

    // An absent sessionToken or acl drops that field entirely, rather than sending it empty. A
    // non-string value is turned into text, so the number 17 is sent as "17".
    QJsonObject bare = kPermission;
    bare.remove(QStringLiteral("sessionToken"));
    bare.remove(QStringLiteral("acl"));
    bare.insert(QStringLiteral("key"), 17);
    names.clear();
    for (const auto& [name, value] : OrveltUpload::storageFormFields(bare)) {
        names.push_back(name);
        if (name == u"key") {
            EXPECT_EQ(value, QStringLiteral("17"));
        }
    }
    EXPECT_EQ(names, (std::vector<QString>{"AWSAccessKeyId", "Content-Type", "key", "policy",
                                           "signature"}));
}

// In the listed cases, a name is accepted only if it has 3 to 63 characters of lowercase letters,
// digits, dots and hyphens, starts and ends with a letter or digit, and holds no "..".
TEST(OrveltUploadFormTest, OnlyStorageBucketNamesPickTheStorageHost)
{
    // The refused names include '/', '#', '?', '@' and a space. Any of these would change which
    // host or path the storage URL points at once the bucket is put into the host.
    const std::pair<const char*, bool> cases[] = {
        {"shots-1", true},
        {"a.b.c", true},
        {"abc", true},
        {"ab", false},
        {"Shots", false},
        {"-shots", false},
        {"shots-", false},
        {"evil.example/", false},
        {"evil.example#", false},
        {"evil.example?", false},
        {"a..b", false},
        {"user@evil", false},
        {"", false},
        {"a b", false},
    };
    for (const auto& [bucket, valid] : cases)
        EXPECT_EQ(OrveltUpload::isValidBucketName(QString::fromLatin1(bucket)), valid) << bucket;
    // These two checks mark the length limit: 63 characters pass and 64 do not.
    EXPECT_TRUE(OrveltUpload::isValidBucketName(QString(63, u'a')));
    EXPECT_FALSE(OrveltUpload::isValidBucketName(QString(64, u'a')));
}

// Only non-empty strings and whole numbers become a segment, and reserved characters are
// percent-encoded, for example "a/../b?x#y" becomes "a%2F..%2Fb%3Fx%23y" and "%" becomes "%25". A
// bare "." or ".." is refused, as are fractions, booleans, null, undefined and objects.
TEST(OrveltUploadFormTest, IdsBecomeOnePathSegment)
{
    const std::pair<QJsonValue, std::optional<QString>> cases[] = {
        {QJsonValue("f-42"), QStringLiteral("f-42")},
        {QJsonValue(1234), QStringLiteral("1234")},
        {QJsonValue("a/../b?x#y"), QStringLiteral("a%2F..%2Fb%3Fx%23y")},
        {QJsonValue("50%"), QStringLiteral("50%25")},
        {QJsonValue(".."), std::nullopt},
        {QJsonValue("."), std::nullopt},
        {QJsonValue(""), std::nullopt},
        {QJsonValue(1.5), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(QJsonObject{{"id", "x"}}), std::nullopt},
    };
    // The failure message shows the JSON value, so it is clear which case failed.
    for (const auto& [value, segment] : cases)
        EXPECT_EQ(OrveltUpload::pathSegment(value), segment)
            << value.toVariant().toString().toStdString();
}

// The link is the configured short host followed by the id from the completion answer, here
// "s7Xk".
TEST_F(OrveltUploadTest, SendsTheThreeRequestsAndHandsOutTheShortLink)
{
    serve();
    const Outcome outcome = upload();
    ASSERT_FALSE(outcome.error) << outcome.error->description.toStdString();
    EXPECT_EQ(outcome.link, QStringLiteral("https://short.test/s7Xk"));
    EXPECT_EQ(outcome.fileName, QStringLiteral("Shot 1.png"));

    // There are exactly two API requests because each step succeeds on its first try: one to
    // /files and one completion.
    ASSERT_EQ(m_orveltApi.requests().size(), 2u);
    const FakeHttpRequest& files = m_orveltApi.requests()[0];
    EXPECT_EQ(files.method, "POST");
    EXPECT_EQ(files.path, "/files");
    EXPECT_EQ(files.header("Authorization"), "Bearer orvelt-token-1");
    EXPECT_TRUE(files.header("Content-Type").startsWith("application/json"));
    // "bytes" is the file's size on disk, qstrlen(kData), because the written data stops at its
    // terminating NUL.
    EXPECT_EQ(files.json().object(), (QJsonObject{{"fileName", "Shot 1.png"},
                                                  {"mimeType", "image/png"},
                                                  {"bytes", int(qstrlen(kData))}}));

    ASSERT_EQ(m_orveltStorage.requests().size(), 1u);
    const FakeHttpRequest& storage = m_orveltStorage.requests()[0];
    EXPECT_EQ(storage.method, "POST");
    EXPECT_EQ(storage.path, "/");
    // The API's token stays with the API.
    EXPECT_TRUE(storage.header("Authorization").isEmpty());
    // The expected parts are the seven fields, in storageFormFields order, followed by the file,
    // which makes eight parts. Index 6 is therefore x-amz-security-token.
    const std::vector<MultipartPart> parts = parseMultipart(storage);
    std::vector<QByteArray> dispositions;
    for (const MultipartPart& part : parts)
        dispositions.push_back(part.disposition);
    std::vector<QByteArray> expected;
    for (const char* name : {"AWSAccessKeyId", "Content-Type", "acl", "key", "policy", "signature",
                             "x-amz-security-token", "file"})
        expected.push_back(QByteArray("form-data; name=\"") + name + '"');
    // The file last, with no file name and no content type.
    EXPECT_EQ(dispositions, expected);
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_TRUE(parts.back().contentType.isEmpty());
    EXPECT_EQ(parts.back().data, QByteArray(kData));
    EXPECT_EQ(parts[6].data, "session-1");

    const FakeHttpRequest& complete = m_orveltApi.requests()[1];
    EXPECT_EQ(complete.path, "/files/f-42/complete");
    EXPECT_EQ(complete.header("Authorization"), "Bearer orvelt-token-1");
    EXPECT_EQ(complete.json().object(), (QJsonObject{{"fileId", "f-42"}}));
    // The steps ran one after the other.
    EXPECT_LT(files.sequence, storage.sequence);
    EXPECT_LT(storage.sequence, complete.sequence);
    // A successful upload leaves the sign-in in place; compare the failure cases below, which all
    // sign out.
    EXPECT_TRUE(OrveltClient::shared().isLinked());
}

// Inside the subscriber, segment.test is moved to `later`. An upload-orvelt event sent after the
// result was handed on would land there, so one event on the run-wide fake and none on `later`
// prove that the event was sent first.
TEST_F(OrveltUploadTest, TheUsageEventGoesOutBeforeTheLinkIsHandedOn)
{
    serve();
    auto client = OrveltClient::shared().sessionManager();
    // The redirect lasts only for this test, because SharingTest::TearDown routes segment.test
    // back to segmentServer().
    FakeHttpServer later;
    std::optional<OrveltUpload::Result> result;
    const Disposable d = OrveltUpload::uploadDocument(nullptr, m_file, client)
                             .subscribe([&](const OrveltUpload::Result& r) {
                                 // Events tracked from now on go elsewhere.
                                 route(QStringLiteral("segment.test"), later);
                                 result = r;
                             });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return segmentEvents("upload-orvelt") == 1; }, 5000));
    EXPECT_TRUE(later.requests().empty());
}

// A numeric fileId stays a number in the completion body and is written as digits in the path. The
// link id "x/../y" is encoded into one segment of the short link.
TEST_F(OrveltUploadTest, FileIdTypeIsKeptAndIdsAreEncodedAsOnePathSegment)
{
    QJsonObject permission = kPermission;
    permission.insert(QStringLiteral("fileId"), 4711);
    serve(permission, {{"id", "x/../y"}});
    const Outcome outcome = upload();
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.link, QStringLiteral("https://short.test/x%2F..%2Fy"));
    ASSERT_EQ(m_orveltApi.requests().size(), 2u);
    EXPECT_EQ(m_orveltApi.requests()[1].path, "/files/4711/complete");
    EXPECT_EQ(m_orveltApi.requests()[1].json().object(), (QJsonObject{{"fileId", 4711}}));

    // The second round sends a string id that starts with "../". back() is this round's
    // completion, since that is the last API request sent.
    m_orveltApi.setHandler({});
    permission.insert(QStringLiteral("fileId"), QStringLiteral("../admin?x=1"));
    serve(permission);
    linkOrvelt();
    ASSERT_FALSE(upload().error);
    // Only a bare "." or ".." is refused, so "../admin?x=1" is kept as one encoded segment and
    // cannot climb out of /files/.
    EXPECT_EQ(m_orveltApi.requests().back().path, "/files/..%2Fadmin%3Fx%3D1/complete");
}

// Each API step fails once and then succeeds, and two calls to each are enough. The storage post
// happens only once, so a failed API try does not resend the file.
TEST_F(OrveltUploadTest, EachApiStepIsTriedTwice)
{
    serve();
    int filesCalls = 0;
    int completeCalls = 0;
    m_orveltApi.setHandler([&](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        // The first /files call gets a 500 and the second gets the permission; the completion gets
        // a 503 and then the id.
        if (r.path == "/files")
            return ++filesCalls == 1 ? json({{"error", "busy"}}, 500) : json(kPermission);
        return ++completeCalls == 1 ? json({}, 503) : json({{"id", "s7Xk"}});
    });
    const Outcome outcome = upload();
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(filesCalls, 2);
    EXPECT_EQ(completeCalls, 2);
    EXPECT_EQ(m_orveltStorage.requests().size(), 1u);
}

// An empty response makes the fake give its normal answer. The three counts are how many requests
// /files, the storage and the completion should each have received.
struct FailureCase {
    const char* name;
    // What the fakes answer: /files twice, then the storage, then /complete twice.
    std::optional<FakeHttpResponse> permission;
    std::optional<FakeHttpResponse> storage;
    std::optional<FakeHttpResponse> completion;
    QString domain;
    int code;
    size_t filesRequests;
    size_t storageRequests;
    size_t completeRequests;
};

// Lets gtest name a failing case by its `name`.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrveltUploadFailureTest : public OrveltUploadTest,
                                public ::testing::WithParamInterface<FailureCase> {};

// Every case in the list ends with no link, the error as its step reported it, the sign-in
// removed, and exactly one signOut notification.
TEST_P(OrveltUploadFailureTest, FailsWithTheErrorAsItCameAndSignsOut)
{
    const FailureCase& c = GetParam();
    // `c` is captured by reference; GetParam() returns a reference that stays valid for the whole
    // test.
    m_orveltApi.setHandler([&c](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        if (r.path == "/files")
            return c.permission.value_or(json(kPermission));
        return c.completion.value_or(json({{"id", "s7Xk"}}));
    });
    m_orveltStorage.setDefaultResponse(c.storage.value_or(FakeHttpResponse{204, "", "text/plain"}));
    const Outcome outcome = upload();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, c.domain);
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_TRUE(outcome.link.isEmpty());
    EXPECT_EQ(apiRequests("/files").size(), c.filesRequests);
    EXPECT_EQ(m_orveltStorage.requests().size(), c.storageRequests);
    // Only /files and the completion path are ever requested, so the completion count is the API
    // total minus the /files requests.
    EXPECT_EQ(m_orveltApi.requests().size() - c.filesRequests, c.completeRequests);
    EXPECT_FALSE(OrveltClient::shared().isLinked());
    EXPECT_EQ(m_posted, std::vector<QString>{QStringLiteral("signOut")});
}

// Passing Undefined removes `key` from the permission; any other value replaces it.
QJsonObject permissionWith(const char* key, const QJsonValue& value)
{
    QJsonObject p = kPermission;
    if (value.isUndefined())
        p.remove(QString::fromLatin1(key));
    else
        p.insert(QString::fromLatin1(key), value);
    return p;
}

const QString kHttp = ServiceError::httpStatusDomain;
const QString kLoading = ServiceError::urlLoadingDomain;
const QString kOrvelt = QStringLiteral("OrveltService");

// Traced examples: PermissionRefusedTwice gets 500 on both /files tries, so it reports HTTP 500
// with counts 2, 0, 0. CompletionWithoutId gets a 200 without an id, so it is asked only once and
// fails in the loading domain with -1. Storage200 fails in kOrvelt with 4000 after one storage
// request.
INSTANTIATE_TEST_SUITE_P(
    Orvelt, OrveltUploadFailureTest,
    ::testing::Values(
        FailureCase{"PermissionRefusedTwice", json({}, 500), {}, {}, kHttp, 500, 2, 0, 0},
        FailureCase{
            "PermissionNotAnObject", FakeHttpResponse{200, "[1]"}, {}, {}, kLoading, -1, 2, 0, 0},
        // Exactly 204: a 200 or 201 is the service's own failure, a 403 the HTTP one.
        FailureCase{
            "Storage200", {}, FakeHttpResponse{200, "", "text/plain"}, {}, kOrvelt, 4000, 1, 1, 0},
        FailureCase{
            "Storage201", {}, FakeHttpResponse{201, "", "text/plain"}, {}, kOrvelt, 4000, 1, 1, 0},
        FailureCase{"Storage403NotRetried",
                    {},
                    FakeHttpResponse{403, "<Error/>", "text/xml"},
                    {},
                    kHttp,
                    403,
                    1,
                    1,
                    0},
        FailureCase{"CompletionRefusedTwice", {}, {}, json({}, 404), kHttp, 404, 1, 1, 2},
        FailureCase{"CompletionWithoutId", {}, {}, json({{"other", 1}}), kLoading, -1, 1, 1, 1},
        FailureCase{"CompletionWithDotDotId", {}, {}, json({{"id", ".."}}), kLoading, -1, 1, 1, 1},
        // A bucket that would move the file to another host, or no bucket or file id at all.
        FailureCase{"HostileBucket",
                    json(permissionWith("bucket", "evil.example/")),
                    {},
                    {},
                    kLoading,
                    -1,
                    1,
                    0,
                    0},
        FailureCase{"NoBucket",
                    json(permissionWith("bucket", QJsonValue::Undefined)),
                    {},
                    {},
                    kLoading,
                    -1,
                    1,
                    0,
                    0},
        FailureCase{"NoFileId",
                    json(permissionWith("fileId", QJsonValue::Undefined)),
                    {},
                    {},
                    kLoading,
                    -1,
                    1,
                    0,
                    0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// With the API fake closed, the upload fails as "not connected". Unlike the refused answers in the
// failure cases, this keeps the sign-in and posts no notification.
TEST_F(OrveltUploadTest, AnOfflineFailureKeepsTheSignIn)
{
    serve();
    NetworkReachability::overrideForTesting(true);
    m_orveltApi.close();
    const Outcome outcome = upload();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, ServiceError::urlLoadingDomain);
    EXPECT_EQ(outcome.error->code, ServiceError::NotConnectedToInternet);
    EXPECT_TRUE(OrveltClient::shared().isLinked());
    EXPECT_TRUE(m_posted.empty());
}

// When the keychain cannot be read, the upload fails in its error domain before any API request is
// sent, and no sign-out follows.
TEST_F(OrveltUploadTest, AnUnreadableKeyringSendsNothingAndKeepsTheSignIn)
{
    serve();
    m_keychain->setUnavailable(true);
    const Outcome outcome = upload();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, Keychain::errorDomain);
    EXPECT_TRUE(m_orveltApi.requests().empty());
    m_keychain->setUnavailable(false);
    EXPECT_TRUE(OrveltClient::shared().isLinked());
    EXPECT_TRUE(m_posted.empty());
}

// The file is removed after SetUp wrote it, so the failure comes before any API request.
TEST_F(OrveltUploadTest, AnUnreadableFileFailsBeforeAnythingIsSent)
{
    serve();
    QFile::remove(m_file);
    const Outcome outcome = upload();
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(m_orveltApi.requests().empty());
}

// Every API answer is 401, which drives the upload into its failure path. The log captured during
// the upload must not contain the bearer token anywhere.
TEST_F(OrveltUploadTest, TheTokenIsNeverLogged)
{
    LogCapture log;
    m_orveltApi.setHandler(
        [](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> { return json({}, 401); });
    ASSERT_TRUE(upload().error);
    EXPECT_FALSE(logged(log, QStringLiteral("orvelt-token-1")));
}

} // namespace
} // namespace scrivlet::test
