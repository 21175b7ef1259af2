// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceFakes.h"

#include "ScrivletApp.h"
#include "support/FakeServiceHosts.h"
#include "support/TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

namespace scrivlet::e2e {

namespace {

// The hosts the fakes stand for, each with an address of its own. Dropbox's authorize and web
// hosts are pages of the browser's, never of the program's: the fake browser only notes them.
const QStringList kHosts = {
    QStringLiteral("api.dropbox.test"), QStringLiteral("content.dropbox.test"),
    QStringLiteral("www.dropbox.test"), QStringLiteral("cloud.test"),
    QStringLiteral("storage.test"),     QStringLiteral("bitly.test"),
    QStringLiteral("api.orvelt.test"),  QStringLiteral("auth.orvelt.test"),
    QStringLiteral("www.orvelt.test"),  QStringLiteral("shots-1.s3.test"),
};
// Every relay listens on the standard HTTPS port, each at its own loopback address, so URLs need
// no port.
constexpr quint16 kHttpsPort = 443;
// This is how many random address blocks listenAll() tries before it gives up.
constexpr int kAttempts = 8;

// Builds a compact JSON body, with status 200 unless another is given.
test::FakeHttpResponse json(const QJsonObject& object, int status = 200)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

// Per host: its loopback address, the HTTP server whose handler answers, and a relay made from the
// shared TLS configuration and pointed at that server's port.
struct ServiceFakes::Fake {
    QHostAddress address;
    test::FakeHttpServer server;
    std::unique_ptr<TlsRelay> relay;
};

// Each step stops at its first failure; the hosts file is written only after every relay listens,
// since its lines carry the addresses that listenAll() picked.
ServiceFakes::ServiceFakes()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (!makeCertificate())
        return;
    for (const QString& host : kHosts) {
        auto fake = std::make_unique<Fake>();
        fake->server.setHandler(
            [this, host](const test::FakeHttpRequest& request) { return answer(host, request); });
        fake->relay = std::make_unique<TlsRelay>(m_tls, fake->server.port());
        m_fakes.emplace(host, std::move(fake));
    }
    if (!listenAll())
        return;

    QFile hosts(m_dir.filePath(QStringLiteral("hosts")));
    if (!hosts.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("the hosts file could not be written");
        return;
    }
    hosts.write("127.0.0.1 localhost\n::1 localhost\n");
    for (const auto& [host, fake] : m_fakes)
        hosts.write((fake->address.toString() + u' ' + host + u'\n').toUtf8());
}

ServiceFakes::~ServiceFakes() = default;

bool ServiceFakes::makeCertificate()
{
    // Gives one DNS: subject alternative name per host, comma separated, so a single certificate
    // covers all ten hosts.
    QStringList names;
    for (const QString& host : kHosts)
        names << QStringLiteral("DNS:") + host;
    const std::optional<test::TestCertificate> made = test::makeTestCertificate(
        m_dir.path(), QStringLiteral("Scrivlet journey services"), names.join(u','), &m_error);
    if (!made)
        return false;
    const QString& certificate = made->path;
    // Uses Qt's default configuration with the test certificate and key; clients are not asked for
    // a certificate.
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setLocalCertificate(made->certificate);
    m_tls.setPrivateKey(made->key);
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    // The trusted folder as OpenSSL looks certificates up: by the hash of their subject.
    QProcess hash;
    hash.start(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"),
                QStringLiteral("-in"), certificate});
    if (!hash.waitForFinished(60000) || hash.exitCode() != 0) {
        m_error = QStringLiteral("openssl could not hash the certificate");
        return false;
    }
    const QString trusted = m_dir.filePath(QStringLiteral("certs"));
    QDir().mkpath(trusted);
    // OpenSSL's folder lookup expects files named by the subject hash plus ".0" for the first
    // certificate with that hash.
    QFile::copy(certificate, trusted + u'/' + QString::fromLatin1(hash.readAll().trimmed()) +
                                 QStringLiteral(".0"));
    // Copies the same certificate as a single bundle file, for readers that take one file rather
    // than the hashed folder.
    QFile::copy(certificate, trusted + QStringLiteral("/ca-certificates.crt"));
    return true;
}

bool ServiceFakes::listenAll()
{
    QString last;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // 127.a.b.1 upwards: a block of this run's own.
        const quint32 base = (127U << 24) | (QRandomGenerator::global()->bounded(1U, 255U) << 16) |
                             (QRandomGenerator::global()->bounded(0U, 255U) << 8);
        bool all = true;
        quint32 next = 1;
        for (auto& [host, fake] : m_fakes) {
            fake->address = QHostAddress(base | next++);
            // One refused address ends this attempt; hosts after it get no address until the next
            // block.
            if (!fake->relay->listen(fake->address, kHttpsPort)) {
                last = fake->relay->errorString();
                all = false;
                break;
            }
        }
        if (all)
            return true;
        // Closes every relay, including those that did listen, so the next attempt starts from
        // none.
        for (auto& [host, fake] : m_fakes)
            fake->relay->close();
    }
    m_error = QStringLiteral("the fakes could not listen on port 443: ") + last;
    return false;
}

void ServiceFakes::install(ScrivletApp& app) const
{
    app.addSettings(settings());
    // The hosts file and the certificate folder replace the system's own paths only inside the
    // program's mount namespace.
    app.bindFile(m_dir.filePath(QStringLiteral("hosts")), QStringLiteral("/etc/hosts"));
    app.bindFile(m_dir.filePath(QStringLiteral("certs")), QStringLiteral("/etc/ssl/certs"));
    // The sign-in page's web engine trusts what the user's NSS database (in the home) does.
    if (!QStandardPaths::findExecutable(QStringLiteral("certutil")).isEmpty()) {
        // The sql: prefix tells certutil to use the SQLite form of the NSS database in that
        // folder.
        const QString database = QStringLiteral("sql:") + app.path(QStringLiteral(".pki/nssdb"));
        QDir().mkpath(app.path(QStringLiteral(".pki/nssdb")));
        // First -N creates the database without a password, then -A adds the certificate under a
        // nickname with the trust flags CP in the TLS column, as a trusted issuer and peer.
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("-N"), QStringLiteral("-d"), database,
                          QStringLiteral("--empty-password")},
              QStringList{QStringLiteral("-A"), QStringLiteral("-d"), database,
                          QStringLiteral("-n"), QStringLiteral("journey services"),
                          QStringLiteral("-t"), QStringLiteral("CP,,"), QStringLiteral("-i"),
                          m_dir.filePath(QStringLiteral("certificate.pem"))}}) {
            QProcess certutil;
            certutil.start(QStringLiteral("certutil"), arguments);
            certutil.waitForFinished(60000);
        }
    }
    // What newer TLS stacks read in place of the folder above.
    app.setEnvironment(QStringLiteral("SSL_CERT_DIR"), m_dir.filePath(QStringLiteral("certs")));
    // Points single-file readers at the bundle copied into the certificate folder.
    app.setEnvironment(QStringLiteral("SSL_CERT_FILE"),
                       m_dir.filePath(QStringLiteral("certs/ca-certificates.crt")));
}

std::vector<std::pair<QString, QString>> ServiceFakes::settings() const
{
    return test::fakeServiceHostSettings(QStringLiteral("journeykey"));
}

// Down closes every relay; any other state makes each closed relay listen again at its old
// address. A failure only sets m_error, so the loop goes on and the last reason stays. Garbage
// keeps the relays listening, and answer() changes instead.
void ServiceFakes::setState(State state)
{
    m_state = state;
    for (auto& [host, fake] : m_fakes) {
        if (state == State::Down)
            fake->relay->close();
        else if (!fake->relay->isListening() && !fake->relay->listen(fake->address, kHttpsPort))
            m_error = fake->relay->errorString();
    }
}

void ServiceFakes::holdAnswers(bool held)
{
    for (auto& [host, fake] : m_fakes)
        fake->relay->hold(held);
}

const std::vector<test::FakeHttpRequest>& ServiceFakes::requestsTo(const QString& host) const
{
    // A static empty list gives an unknown host a reference that stays valid after the return.
    static const std::vector<test::FakeHttpRequest> none;
    const auto it = m_fakes.find(host);
    return it == m_fakes.end() ? none : it->second->server.requests();
}

QString ServiceFakes::describeRequests() const
{
    // Requests from all hosts are merged and sorted by their sequence numbers, one "host METHOD
    // path" line each.
    std::vector<std::pair<quint64, QString>> lines;
    for (const auto& [host, fake] : m_fakes) {
        for (const test::FakeHttpRequest& request : fake->server.requests())
            lines.emplace_back(request.sequence,
                               host + u' ' +
                                   QString::fromLatin1(request.method + ' ' + request.path));
    }
    std::sort(lines.begin(), lines.end());
    QString out;
    for (const auto& [sequence, line] : lines)
        out += line + u'\n';
    return out;
}

size_t ServiceFakes::requestCount() const
{
    size_t count = 0;
    for (const auto& [host, fake] : m_fakes)
        count += fake->server.requests().size();
    return count;
}

test::FakeHttpResponse ServiceFakes::link(const QString& link, const char* field)
{
    // Records the link in m_links and answers a JSON object with the link under field.
    m_links << link;
    return json({{QString::fromLatin1(field), link}});
}

std::optional<test::FakeHttpResponse> ServiceFakes::answer(const QString& host,
                                                           const test::FakeHttpRequest& request)
{
    // In the Garbage state every host answers 200 with an HTML page, in place of the JSON or
    // redirect its requests otherwise get.
    if (m_state == State::Garbage)
        return test::FakeHttpResponse{200, "<html>Gateway says hello</html>", "text/html"};
    if (host == u"bitly.test") {
        // The link is numbered by how many links m_links held before this one, so the first short
        // link ends in journey0.
        const QString shortened = QStringLiteral("https://bit.ly/journey%1").arg(m_links.size());
        m_links << shortened;
        return json({{"status_code", 200}, {"data", QJsonObject{{"url", shortened}}}});
    }
    // This covers the three dropbox hosts; everything that is neither these nor the cloud pair
    // falls to orvelt().
    if (host.contains(u"dropbox"))
        return dropbox(host, request);
    if (host == u"cloud.test" || host == u"storage.test")
        return cloudApp(host, request);
    return orvelt(host, request);
}

std::optional<test::FakeHttpResponse> ServiceFakes::dropbox(const QString& host,
                                                            const test::FakeHttpRequest& request)
{
    // Each upload counts once here, so the answers name Shot 1.png, Shot 2.png and so on.
    if (host == u"content.dropbox.test" && request.path == "/2/files/upload") {
        ++m_uploads;
        return json({{"path_display", QStringLiteral("/Shot %1.png").arg(m_uploads)}});
    }
    // Other dropbox hosts, such as the web host, get 404 for every path.
    if (host != u"api.dropbox.test")
        return test::FakeHttpResponse{404, "{}"};
    // Answers fixed tokens that expire after 14400 seconds, four hours.
    if (request.path == "/oauth2/token")
        return json({{"access_token", "journey-access"},
                     {"refresh_token", "journey-refresh"},
                     {"expires_in", 14400}});
    if (request.path == "/2/users/get_current_account")
        return json({{"name", QJsonObject{{"display_name", "Ada Lovelace"}}}, {"email", kEmail}});
    // This is not counted as an upload: the link carries the current count, so it names the most
    // recent upload.
    if (request.path == "/2/sharing/create_shared_link_with_settings")
        return link(QStringLiteral("https://www.dropbox.test/s/j%1/Shot.png?dl=0").arg(m_uploads));
    return test::FakeHttpResponse{404, "{}"};
}

std::optional<test::FakeHttpResponse> ServiceFakes::cloudApp(const QString& host,
                                                             const test::FakeHttpRequest& request)
{
    // Any request to storage.test counts as an upload and is sent on with 303 to the item lookup,
    // carrying the new count.
    if (host == u"storage.test") {
        // The storage sends the browser (here: the program) back to the API for the item.
        ++m_uploads;
        return test::FakeHttpResponse{
            303,
            "",
            "text/plain",
            {{"Location",
              QStringLiteral("https://cloud.test/items/s3?item=%1").arg(m_uploads).toUtf8()}}};
    }
    // The account and new-item answers are passed through m_digest.guard together with the
    // request.
    if (request.path == "/account")
        return m_digest.guard(request, json({{"email", kEmail}}));
    if (request.path == "/items/new")
        return m_digest.guard(request, json({{"url", "https://storage.test/upload"},
                                             {"params", QJsonObject{{"key", "items/j/${filename}"},
                                                                    {"acl", "public-read"},
                                                                    {"policy", "cG9s"}}}}));
    if (request.path.startsWith("/items/s3?")) {
        // Without accepted digest credentials the lookup gets the digest challenge instead.
        if (!m_digest.accepts(request))
            return m_digest.challenge();
        // The page and file links take the count of the upload that redirected here.
        const QString page = QStringLiteral("https://cl.test/j%1").arg(m_uploads);
        m_links << page;
        return json(
            {{"name", "Shot.png"},
             {"url", page},
             {"remote_url", QStringLiteral("https://f.cl.test/j%1/Shot.png").arg(m_uploads)}});
    }
    return test::FakeHttpResponse{404, "{}"};
}

std::optional<test::FakeHttpResponse> ServiceFakes::orvelt(const QString& host,
                                                           const test::FakeHttpRequest& request)
{
    // Every request to the bucket host gets 204 and no body.
    if (host == u"shots-1.s3.test")
        return test::FakeHttpResponse{204, ""};
    // Both paths are matched together with their query, so a path on www without ?oauth gets 404
    // below.
    if (host == u"www.orvelt.test" &&
        (request.path == "/create?oauth" || request.path == "/login?oauth")) {
        // The service's sign-in page, reduced to its button: a click stores the profile and hands
        // the token over in the title, as the real page does once the person has signed in.
        return test::FakeHttpResponse{
            200,
            "<html><body style='margin:0'><button id='in' style='width:100vw;height:100vh;"
            "font-size:40px' onclick=\"localStorage.firstName='Ada';"
            "localStorage.lastName='Lovelace';localStorage.email='" +
                kEmail.toUtf8() +
                "';localStorage.userId='u-1';"
                "document.title='Signed in token:orvelt-journey-token';\">Sign in to Orvelt"
                "</button></body></html>",
            "text/html; charset=utf-8"};
    }
    if (host != u"api.orvelt.test")
        return test::FakeHttpResponse{404, "{}"};
    if (request.path == "/files") {
        // Starts an upload: counts it and answers the fields of a form upload to the shots-1
        // bucket, with fileId numbered by the new count.
        ++m_uploads;
        return json({{"bucket", "shots-1"},
                     {"fileId", QStringLiteral("f%1").arg(m_uploads)},
                     {"key", "uploads/${filename}"},
                     {"acl", "public-read"},
                     {"policy", "cG9s"},
                     {"signature", "c2ln"},
                     {"AWSAccessKeyId", "AKJOURNEY"}});
    }
    // Completion does not count again: the id and the recorded link reuse the number of the latest
    // /files call.
    if (request.path.startsWith("/files/") && request.path.endsWith("/complete")) {
        m_links << QStringLiteral("https://short.test/o%1").arg(m_uploads);
        return json({{"id", QStringLiteral("o%1").arg(m_uploads)}});
    }
    return test::FakeHttpResponse{404, "{}"};
}

} // namespace scrivlet::e2e
