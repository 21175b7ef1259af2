// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TlsRelay.h"
#include "support/DigestServer.h"
#include "support/FakeHttpServer.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace scrivlet::e2e {

class ScrivletApp;

// Loopback fakes of every network service the program reaches: Dropbox (its API and content
// hosts), CloudApp (its API and the storage its forms point at), the maker's service "Orvelt"
// (its API and its storage bucket) and the link shortener. The program finds them as it finds
// the real ones: by the host names in its settings, over https on port 443.
//
// Each fake is a FakeHttpServer behind a TlsRelay on an address of its own in 127.0.0.0/8,
// chosen at random so suites running at the same time do not meet. The program's process is
// shown (ScrivletApp::bindFile) a hosts file that names those addresses and a trusted
// certificate folder that holds only the certificate made here, valid for those names: the
// machine's own files and trust stay as they are, and nothing else trusts the certificate.
//
// Every fake answers as its service does while `state` is Working; Down closes them all (the
// connection is refused) and Garbage has each answer a page that is no answer at all.
class ServiceFakes {
public:
    enum class State { Working, Down, Garbage };

    // The account the fakes know.
    static inline const QString kEmail = QStringLiteral("ada@example.com");
    static inline const QString kPassword = QStringLiteral("journey pass 1");

    ServiceFakes();
    ~ServiceFakes();
    ServiceFakes(const ServiceFakes&) = delete;
    ServiceFakes& operator=(const ServiceFakes&) = delete;

    // Whether every fake listens; error() says why not (no right to port 443, no openssl).
    bool isReady() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // Points the program at the fakes: its host settings, the hosts file and the trust.
    void install(ScrivletApp& app) const;
    // The settings that name the fakes' hosts.
    std::vector<std::pair<QString, QString>> settings() const;

    void setState(State state);
    // Keeps every fake's answers from the program until let go (TlsRelay::hold).
    void holdAnswers(bool held);

    // The links the fakes handed out, oldest first: the services' links and the shortener's.
    const QStringList& links() const { return m_links; }
    // The requests each fake got, by host name.
    const std::vector<test::FakeHttpRequest>& requestsTo(const QString& host) const;
    // Every request the fakes got, a line each ("host METHOD path"), for a failure's message.
    QString describeRequests() const;
    // How many requests the fakes got in all.
    size_t requestCount() const;

private:
    struct Fake;
    void serve(const QString& host, test::FakeHttpServer::Handler handler);
    bool makeCertificate();
    bool listenAll();
    std::optional<test::FakeHttpResponse> answer(const QString& host,
                                                 const test::FakeHttpRequest& request);
    std::optional<test::FakeHttpResponse> dropbox(const QString& host,
                                                  const test::FakeHttpRequest& request);
    std::optional<test::FakeHttpResponse> cloudApp(const QString& host,
                                                   const test::FakeHttpRequest& request);
    std::optional<test::FakeHttpResponse> orvelt(const QString& host,
                                                 const test::FakeHttpRequest& request);
    test::FakeHttpResponse link(const QString& link, const char* field = "url");

    QTemporaryDir m_dir;
    QString m_error;
    QSslConfiguration m_tls;
    std::map<QString, std::unique_ptr<Fake>> m_fakes;
    QStringList m_links;
    State m_state = State::Working;
    test::DigestServer m_digest{kEmail.toUtf8(), kPassword.toUtf8()};
    int m_uploads = 0;
};

} // namespace scrivlet::e2e
