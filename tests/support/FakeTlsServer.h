// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QSslSocket;

namespace scrivlet::test {

// A page as a TLS fake serves it.
struct FakeTlsResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
};

struct FakeTlsRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// An HTTPS server on 127.0.0.1 and a free port, for pages a web engine must see as https on a
// given host. Its certificate (for "localhost" and 127.0.0.1) and key are made when it starts,
// with the openssl program, in a folder that goes with the server: no key is ever kept, and
// nothing trusts the certificate but whoever the test hands it to.
class FakeTlsServer {
public:
    using Handler = std::function<FakeTlsResponse(const FakeTlsRequest&)>;

    explicit FakeTlsServer(Handler handler);
    ~FakeTlsServer();
    FakeTlsServer(const FakeTlsServer&) = delete;
    FakeTlsServer& operator=(const FakeTlsServer&) = delete;

    // Whether the certificate was made and the server listens; `error()` says why not.
    bool isListening() const { return m_server.isListening(); }
    const QString& error() const { return m_error; }
    quint16 port() const { return m_server.serverPort(); }
    // The certificate, PEM.
    QByteArray certificatePem() const { return m_certificate.toPem(); }
    const std::vector<FakeTlsRequest>& requests() const { return m_requests; }
    // Connections whose TLS handshake failed or that closed before asking anything.
    int failedHandshakes() const { return m_failedHandshakes; }

private:
    bool makeCertificate();
    void read(QSslSocket* socket);

    Handler m_handler;
    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslServer m_server;
    std::map<QSslSocket*, QByteArray> m_buffers;
    std::vector<FakeTlsRequest> m_requests;
    QString m_error;
    int m_failedHandshakes = 0;
};

} // namespace scrivlet::test
