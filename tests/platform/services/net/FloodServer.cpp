// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/FloodServer.h"

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

#include <chrono>
#include <future>
#include <utility>

namespace scrivlet::test {

namespace {

const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBXTCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEwMDAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABHZhYcmMGBOmSnPP
hmEOKT8f6O7o5XPx1FufzftodFWCgM9J3mos1nEZFGl2GVkjWj9qqCp6sAeN+F6b
EGSzJHCjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUwH433yd7H/zKkpxTDDbGF67NMbAwCgYIKoZIzj0EAwIDSQAwRgIhAI9s
69TQNh7Ujk7D2M8hJPcICY9xgBA96JG5xf6m36yDAiEA2cZrnOAIPDXu8GIweyTB
m7gkgDzmjCcxf6LIv58b9Tg=
-----END CERTIFICATE-----
)";

const char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgzKFQmcfC0Lwm+kuY
D1OdaQY04Cfy8DhlSjQNzNwht9qhRANCAAR2YWHJjBgTpkpzz4ZhDik/H+ju6OVz
8dRbn837aHRVgoDPSd5qLNZxGRRpdhlZI1o/aqgqerAHjfhemxBksyRw
-----END PRIVATE KEY-----
)";

// The piece is written again while less than this waits in the server's own buffers.
constexpr qint64 kWindow = qint64(256) << 10;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

QSslCertificate FloodServer::certificate()
{
    return QSslCertificate(QByteArray(kCertificate), QSsl::Pem);
}

FloodServer::FloodServer(QByteArray head, QByteArray piece)
    : m_head(std::move(head)), m_piece(std::move(piece))
{
    std::promise<quint16> port;
    std::future<quint16> listening = port.get_future();
    m_thread.reset(QThread::create([this, &port] {
        QSslServer server;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        // As the services' servers do; it speaks HTTP/1.1 only, so a client that takes HTTP/2
        // when offered gets no answer it can read.
        configuration.setAllowedNextProtocols({"h2", "http/1.1"});
        server.setSslConfiguration(configuration);
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection()))
                serve(socket);
        });
        port.set_value(server.serverPort());
        QEventLoop loop;
        loop.exec();
    }));
    m_thread->start();
    m_port = listening.get();
}

FloodServer::~FloodServer()
{
    m_thread->quit();
    m_thread->wait();
}

QUrl FloodServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

qint64 FloodServer::msSinceLastSend() const
{
    const qint64 last = m_lastSendMs.load();
    return last == 0 ? 0 : nowMs() - last;
}

void FloodServer::serve(QSslSocket* socket)
{
    // Empty until the request's head is in; then the head alone, as a flag that the answer began.
    auto request = std::make_shared<QByteArray>();
    const auto answering = [request] { return request->contains("\r\n\r\n"); };
    // Also called for the handshake's own writes, before there is anything to answer.
    const auto topUp = [socket, answering, piece = m_piece] {
        while (!piece.isEmpty() && answering() &&
               socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() + socket->encryptedBytesToWrite() < kWindow)
            socket->write(piece);
    };
    QObject::connect(socket, &QSslSocket::readyRead, socket,
                     [this, socket, request, answering, topUp] {
                         const QByteArray more = socket->readAll();
                         if (answering())
                             return;
                         *request += more;
                         if (!answering())
                             return;
                         socket->write(m_head);
                         topUp();
                     });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket,
                     [this, topUp](qint64 written) {
                         m_sent += written;
                         m_lastSendMs = nowMs();
                         topUp();
                     });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace scrivlet::test
