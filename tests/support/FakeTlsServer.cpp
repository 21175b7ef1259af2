// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeTlsServer.h"

#include "support/TestCertificate.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

namespace scrivlet::test {

FakeTlsServer::FakeTlsServer(Handler handler) : m_handler(std::move(handler))
{
    // Without a certificate the server never listens, so isListening() is false and m_error says
    // why.
    if (!makeCertificate())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    // VerifyNone means the server asks the client for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (m_server.hasPendingConnections()) {
            // Anything that is not a QSslSocket is skipped rather than served.
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            // The socket stays a child of m_server, which is how the destructor finds it with
            // findChildren().
            QObject::connect(socket, &QSslSocket::readyRead, socket,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, [this, socket] {
                m_buffers.erase(socket);
                socket->deleteLater();
            });
        }
    });
    // Handshake errors and fatal alerts both add to the count, so one connection may be counted
    // more than once.
    QObject::connect(&m_server, &QSslServer::errorOccurred, &m_server,
                     [this](QSslSocket*, QAbstractSocket::SocketError) { ++m_failedHandshakes; });
    QObject::connect(&m_server, &QSslServer::alertReceived, &m_server,
                     [this](QSslSocket*, QSsl::AlertLevel level, QSsl::AlertType, const QString&) {
                         if (level == QSsl::AlertLevel::Fatal)
                             ++m_failedHandshakes;
                     });
    // With no port given, listen() takes a free one from the system.
    if (!m_server.listen(QHostAddress::LocalHost))
        m_error = m_server.errorString();
}

FakeTlsServer::~FakeTlsServer()
{
    // The connections go first, quietly: their callbacks use members that go before the server.
    for (QSslSocket* socket : m_server.findChildren<QSslSocket*>()) {
        socket->disconnect();
        delete socket;
    }
    m_server.close();
}

bool FakeTlsServer::makeCertificate()
{
    // QTemporaryDir is invalid when the folder could not be created, and the certificate files
    // need it.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const std::optional<TestCertificate> made =
        makeTestCertificate(m_dir.path(), QStringLiteral("localhost"),
                            QStringLiteral("DNS:localhost,IP:127.0.0.1"), &m_error);
    if (!made)
        return false;
    m_key = made->key;
    m_certificate = made->certificate;
    return true;
}

void FakeTlsServer::read(QSslSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // The connection is kept open, so one read may hold several requests; each pass takes one of
    // them.
    while (true) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The header and its blank line are dropped, so the next pass starts at the next request.
        buffer.remove(0, end + 4);
        FakeTlsRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Pages only: nothing the web engine sends here has a body.
        m_requests.push_back(request);
        // The handler runs at once on each request, and its answer is written without closing the
        // connection.
        const FakeTlsResponse response = m_handler(request);
        // The reason phrase is always "Fake", whatever the status.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Fake\r\n" +
                         "Content-Type: " + response.contentType + "\r\n" +
                         "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n" +
                         "Cache-Control: no-store\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n" + response.body;
        socket->write(out);
    }
}

} // namespace scrivlet::test
