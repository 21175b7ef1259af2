// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeHttpServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>

#include <memory>

namespace scrivlet::test {

namespace {

// Requests of the code under test are small; anything past these is a fault worth a 413.
constexpr qsizetype kMaxHeaderBytes = qsizetype(64) << 10;
// 16 << 20 is 16 MiB. A Content-Length above it, or one that is negative or not a number, gets a
// 413 as soon as the headers are complete.
constexpr qsizetype kMaxBodyBytes = qsizetype(16) << 20;

// Any status not listed gets the phrase "Status", so the status line always has a code and a
// phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 409:
        return "Conflict";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

FakeHttpServer::FakeHttpServer()
{
    // With m_server as the context, the connection goes away when the server object is destroyed.
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    // Port 0 lets the system pick a free port, and port() reads back the one chosen. A failed
    // listen is not reported here; isListening() shows it.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeHttpServer::~FakeHttpServer()
{
    // Signals are cut first so the disconnected handler cannot erase from m_buffers during this
    // loop. The sockets have no parent, so this delete is what frees any still open.
    for (auto& [socket, buffer] : m_buffers) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
}

void FakeHttpServer::dropConnections()
{
    // The pointers are copied out first because abort() can emit disconnected, whose handler
    // erases the socket from m_buffers while the map is being walked.
    std::vector<QTcpSocket*> sockets;
    for (auto& [socket, buffer] : m_buffers)
        sockets.push_back(socket);
    for (QTcpSocket* socket : sockets)
        socket->abort();
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

bool FakeHttpServer::waitForRequests(size_t count, int timeoutMs) const
{
    // qWaitFor keeps the event loop running, so sockets are read while it waits. It returns false
    // if fewer than `count` requests have arrived when the time is up.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void FakeHttpServer::accept()
{
    // One newConnection signal may stand for several pending sockets, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Detached from the server, each socket is freed only by the disconnected handler's
        // deleteLater or by the destructor.
        socket->setParent(nullptr);
        // An empty entry is made at once so dropConnections() and the destructor see the socket
        // even before it sends a byte.
        m_buffers[socket];
        QObject::connect(socket, &QTcpSocket::readyRead, &m_server,
                         [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, &m_server,
                         [this](qint64 written) { m_bytesSent += written; });
        QObject::connect(socket, &QTcpSocket::disconnected, &m_server, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // There is still no blank line, and more than 64 KiB has come: 413.
        if (buffer.size() > kMaxHeaderBytes)
            answer(socket, {413, "{}"});
        return;
    }

    FakeHttpRequest request;
    // Lines split on '\n' only, and trimmed() removes each trailing '\r'.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // For "POST /2/files HTTP/1.1", the method is "POST" and the path is "/2/files". value() gives
    // an empty array for a missing part.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    bool numeric = false;
    // Without the header, toLongLong on an empty value gives 0, so the request is taken as having
    // no body.
    const qsizetype length = request.header("content-length").toLongLong(&numeric);
    if (!request.header("content-length").isEmpty() &&
        (!numeric || length < 0 || length > kMaxBodyBytes))
        return answer(socket, {413, "{}"});
    const qsizetype bodyStart = headerEnd + 4;
    // A partial body waits for the next readyRead, which parses the whole buffer again from the
    // start.
    if (buffer.size() - bodyStart < length)
        return; // the rest of the body is still on its way
    request.body = buffer.mid(bodyStart, length);
    // This counter is static, so it is shared by every FakeHttpServer in the process.
    static quint64 sequence = 0;
    request.sequence = ++sequence;
    m_requests.push_back(request);

    // The script comes first, then the handler; a handler returning nullopt leaves the default.
    // The handler is not asked while any scripted response is left.
    FakeHttpResponse response = m_default;
    std::optional<FakeHttpResponse> handled;
    if (!m_script.empty()) {
        response = std::move(m_script.front());
        m_script.pop_front();
    } else if (m_handler && (handled = m_handler(request))) {
        response = std::move(*handled);
    }
    if (response.hang) {
        // Clearing the buffer stops the recorded request from being parsed and recorded again if
        // more bytes arrive.
        buffer.clear();
        return;
    }
    answer(socket, response);
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeHttpResponse& response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Every answer closes its connection, so each request takes a connection of its own.
    out += "Connection: close\r\n\r\n";
    out += response.body;
    // disconnectFromHost() may report the disconnection at once, which forgets the socket.
    m_buffers[socket].clear();
    if (response.dripMs > 0)
        return drip(socket, out, response.dripMs);
    socket->write(out);
    // disconnectFromHost() closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

void FakeHttpServer::drip(QTcpSocket* socket, const QByteArray& out, int intervalMs)
{
    // Parented to the socket, the timer is deleted along with it.
    auto* timer = new QTimer(socket);
    // The lambda captures by copy and is not mutable, so the byte position lives in a shared
    // counter.
    auto next = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, out, next] {
        // One byte a tick: a 100-byte answer at 10 ms takes about a second.
        socket->write(out.mid((*next)++, 1));
        if (*next < out.size())
            return;
        timer->stop();
        socket->disconnectFromHost();
    });
    timer->start(intervalMs);
}

} // namespace scrivlet::test
