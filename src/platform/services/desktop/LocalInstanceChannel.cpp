// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/LocalInstanceChannel.h"

#include "platform/base/core/Log.h"
#include "platform/base/files/PrivateFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("instance");
// Each wait for a connection, a write or a disconnection may take up to this long.
constexpr int kTimeoutMs = 2000;

} // namespace

LocalInstanceChannel::LocalInstanceChannel(QString socketPath) : m_socketPath(std::move(socketPath))
{
}

LocalInstanceChannel::~LocalInstanceChannel()
{
    if (m_server)
        m_server->close();
}

QString LocalInstanceChannel::defaultSocketPath()
{
    const auto base = PrivateFolder::temporaryBase();
    // Falls back to the system temporary folder when no private base is available.
    return QDir(base.value_or(QDir::tempPath())).filePath(QStringLiteral("instance"));
}

bool LocalInstanceChannel::listen(Receiver receiver)
{
    // Stored before the probe, so the receiver is kept even when this call answers false.
    m_receiver = std::move(receiver);
    // Someone answering means an instance is running.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    // A connection within the timeout means a listener exists; the probe sends nothing, which
    // accept() reads as an empty request and ignores.
    if (probe.waitForConnected(kTimeoutMs)) {
        probe.disconnectFromServer();
        return false;
    }
    // Created only once; a later listen() reuses the same server and its connection.
    if (!m_server) {
        // The socket sits in the user's private runtime folder, which keeps others out.
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, &LocalInstanceChannel::accept);
    }
    // Silence on a socket that is there means a crashed instance left it behind.
    if (!m_server->listen(m_socketPath)) {
        // removeServer deletes the leftover socket file so the second listen can bind the same
        // path.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath))
            Log::error(kCategory, QStringLiteral("cannot listen on %1: %2")
                                      .arg(m_socketPath, m_server->errorString()));
    }
    // Also true when both listens failed; the error is only logged, and this process goes on as
    // the running instance.
    return true; // alone, or at worst unreachable for later launches
}

bool LocalInstanceChannel::handOver(const InstanceRequest& request)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    // No listener within the timeout gives false, which the caller can read as no running
    // instance.
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(request.encode());
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    // The socket may already be unconnected once everything is written; otherwise the wait lets
    // the bytes reach the server before the socket is destroyed.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

void LocalInstanceChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Shared by both handlers, so the bytes from readyRead and the final read end up in one
        // buffer per connection.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
            received->append(socket->readAll());
            // Past kMaxRequestBytes the connection is cut, and the size check in the disconnected
            // handler refuses to decode what arrived.
            if (received->size() > kMaxRequestBytes)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            // Only a buffer within the limit is decoded; a larger one becomes nullopt and is
            // logged as not a request.
            const auto request = received->size() <= kMaxRequestBytes
                                     ? InstanceRequest::decode(*received)
                                     : std::nullopt;
            // deleteLater, because this handler runs inside one of the socket's own signals.
            socket->deleteLater();
            // A later launch looking whether anyone listens says nothing.
            if (received->isEmpty())
                return;
            if (!request) {
                Log::warning(kCategory, QStringLiteral("ignored a request that is not one"));
                return;
            }
            // Without a receiver, a valid request is decoded and then dropped.
            if (m_receiver)
                m_receiver(*request);
        });
    }
}

} // namespace scrivlet
