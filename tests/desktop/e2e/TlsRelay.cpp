// SPDX-License-Identifier: GPL-3.0-or-later
#include "TlsRelay.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace scrivlet::e2e {

TlsRelay::TlsRelay(const QSslConfiguration& configuration, quint16 target) : m_target(target)
{
    m_server.setSslConfiguration(configuration);
    // Every queued connection is taken each time the signal fires, and each gets its own fake
    // socket.
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (m_server.hasPendingConnections()) {
            if (auto* client = qobject_cast<QSslSocket*>(m_server.nextPendingConnection()))
                relay(client);
        }
    });
}

TlsRelay::~TlsRelay()
{
    // The clients are children of the server. Cutting their signals first stops the disconnected
    // handler, which calls deleteLater and touches the fake, from running while they are deleted.
    for (QSslSocket* client : m_server.findChildren<QSslSocket*>()) {
        client->disconnect();
        delete client;
    }
    m_server.close();
}

void TlsRelay::hold(bool held)
{
    m_held = held;
    if (held)
        return;
    // Only direct children are clients; their fake sockets sit one level lower and are skipped.
    // Letting go flushes what each fake has buffered.
    for (QSslSocket* client : m_server.findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly))
        handOn(client);
}

void TlsRelay::handOn(QSslSocket* client)
{
    // The object name set in relay is what finds the client's fake socket here.
    auto* fake = client->findChild<QTcpSocket*>(QStringLiteral("fake"));
    // While held, the answer stays in the fake socket's read buffer, so no bytes are lost.
    if (m_held || !fake)
        return;
    client->write(fake->readAll());
    // The client closes only after the fake's last bytes are written to it. So an answer followed
    // by the fake closing reaches the program whole, even when it is released after a hold.
    if (fake->state() == QAbstractSocket::UnconnectedState)
        client->disconnectFromHost();
}

bool TlsRelay::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void TlsRelay::relay(QSslSocket* client)
{
    // The fake side belongs to the client's socket, so both go together.
    auto* fake = new QTcpSocket(client);
    QObject::connect(client, &QSslSocket::readyRead, fake, [client, fake] {
        // Written as soon as the fake's socket connects: QTcpSocket keeps it until then.
        fake->write(client->readAll());
    });
    fake->setObjectName(QStringLiteral("fake"));
    QObject::connect(fake, &QTcpSocket::readyRead, client, [this, client] { handOn(client); });
    QObject::connect(fake, &QTcpSocket::disconnected, client, [this, client] { handOn(client); });
    QObject::connect(fake, &QTcpSocket::errorOccurred, client,
                     [client](QAbstractSocket::SocketError error) {
                         // A remote close is left to the disconnected handler, which forwards what
                         // is left. Any other error, such as a refused connection, closes the
                         // client at once.
                         if (error != QAbstractSocket::RemoteHostClosedError)
                             client->disconnectFromHost();
                     });
    QObject::connect(client, &QSslSocket::disconnected, client, [client, fake] {
        fake->disconnectFromHost();
        // Deleting the client also deletes its child, the fake socket.
        client->deleteLater();
    });
    fake->connectToHost(QHostAddress::LocalHost, m_target);
    // Bytes that arrived before the readyRead connection was made would otherwise wait for the
    // next readyRead.
    if (client->bytesAvailable() > 0)
        fake->write(client->readAll());
}

} // namespace scrivlet::e2e
