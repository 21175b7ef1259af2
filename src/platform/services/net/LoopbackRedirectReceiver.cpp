// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/LoopbackRedirectReceiver.h"

#include <QTcpSocket>
#include <QUrl>

namespace scrivlet {

namespace {

// A request head that has not ended within 16 KiB gets the connection dropped instead of more
// buffering.
constexpr qsizetype kMaxRequestBytes = qsizetype(16) * 1024;

// Sends a complete answer with its length and "Connection: close"; disconnectFromHost closes only
// once the written bytes have left, and the socket's disconnected connection then deletes it.
void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& body)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" +
                  "Content-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

LoopbackRedirectReceiver::LoopbackRedirectReceiver(QString path, QString pageText,
                                                   Completion completion, int timeLimitMs)
    : m_path(std::move(path)), m_pageText(std::move(pageText)), m_completion(std::move(completion))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    // Port 0 lets the system pick a free port, which redirectUri reads back; if listening fails
    // the time limit still ends the wait.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_timeLimit.setSingleShot(true);
    // Running out of time hands the caller nullopt through the same finish path as a real
    // redirect.
    QObject::connect(&m_timeLimit, &QTimer::timeout, &m_server, [this] { finish(std::nullopt); });
    m_timeLimit.start(timeLimitMs);
}

LoopbackRedirectReceiver::~LoopbackRedirectReceiver() = default;

QString LoopbackRedirectReceiver::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(m_path);
}

void LoopbackRedirectReceiver::accept()
{
    // Takes every waiting connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket outlives the listener if it must, to finish its answer to the browser.
        socket->setParent(nullptr);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, &m_server, [this, socket] {
            // Peeking leaves the bytes queued, so a head arriving in pieces builds up over several
            // readyRead calls; one byte past the limit without a blank line aborts.
            const QByteArray head = socket->peek(kMaxRequestBytes + 1);
            if (!head.contains("\r\n\r\n")) {
                if (head.size() > kMaxRequestBytes)
                    socket->abort();
                return;
            }
            socket->readAll();
            // For "GET /cb?code=x HTTP/1.1" this yields "GET" and "/cb?code=x"; a short line gives
            // empty parts, which fail the check below.
            const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
            const QUrl target(QString::fromLatin1(line.value(1)));
            // Only the path is compared, so any query passes; a wrong method or path keeps the
            // wait going.
            if (line.value(0) != "GET" || target.path() != m_path) {
                respond(socket, "404 Not Found", QByteArray());
                return;
            }
            respond(socket, "200 OK",
                    "<!DOCTYPE html><html><body><p>" + m_pageText.toHtmlEscaped().toUtf8() +
                        "</p></body></html>");
            finish(QUrlQuery(target));
        });
    }
}

void LoopbackRedirectReceiver::finish(const std::optional<QUrlQuery>& query)
{
    // Runs once: a timeout after the redirect, or a second matching request, finds the completion
    // gone and does nothing.
    if (!m_completion)
        return;
    m_timeLimit.stop();
    // Stops new connections; sockets already accepted have no parent and finish their answers.
    m_server.close();
    // On the next turn: the completion may delete this receiver, which must not happen inside
    // the socket's own signal.
    QTimer::singleShot(0, &m_server,
                       [query, completion = std::move(m_completion)] { completion(query); });
    // A moved-from std::function need not be empty, so it is cleared for the guard above.
    m_completion = nullptr;
}

} // namespace scrivlet
