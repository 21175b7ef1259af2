// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

namespace scrivlet::test {

// One request as it arrived on the wire. Header names are lower case.
struct FakeHttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    // Order of arrival across every fake server of the process, from 1.
    quint64 sequence = 0;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The body parsed as JSON (null when it is not).
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

struct FakeHttpResponse {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    // Further header lines, e.g. {"Location", "/elsewhere"}.
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
    // Never answer (the connection stays open until the client gives up).
    bool hang = false;
    // Sends the answer one byte at a time, one every this many milliseconds (0: all at once): a
    // server that is never idle long enough for an idle timeout, and never done.
    int dripMs = 0;
};

// A tiny HTTP/1.1 server on 127.0.0.1 and a free port, for tests of the network code: it keeps
// every request and answers each with the next scripted response (or the default one), then
// closes the connection, so every request is one connection and a retry would show as a second
// recorded request.
class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>".
    QUrl baseUrl() const;

    // Answers the next request not yet answered by an earlier enqueue.
    void enqueue(FakeHttpResponse response) { m_script.push_back(std::move(response)); }
    void setDefaultResponse(FakeHttpResponse response) { m_default = std::move(response); }
    // Answers every request the script does not (before the default), e.g. per path, or a
    // digest challenge followed by a check of the answer.
    using Handler = std::function<std::optional<FakeHttpResponse>(const FakeHttpRequest&)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const std::vector<FakeHttpRequest>& requests() const { return m_requests; }
    // Bytes of answers handed to the network so far.
    qint64 bytesSent() const { return m_bytesSent; }
    // Runs the event loop until `count` requests have arrived or `timeoutMs` passed.
    bool waitForRequests(size_t count, int timeoutMs = 5000) const;

    // Stops listening; later connections are refused.
    void close() { m_server.close(); }
    // Breaks every open connection (one left hanging, for example).
    void dropConnections();

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeHttpResponse& response);
    void drip(QTcpSocket* socket, const QByteArray& out, int intervalMs);

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::deque<FakeHttpResponse> m_script;
    FakeHttpResponse m_default;
    Handler m_handler;
    std::vector<FakeHttpRequest> m_requests;
    qint64 m_bytesSent = 0;
};

} // namespace scrivlet::test
