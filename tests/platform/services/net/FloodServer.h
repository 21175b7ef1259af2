// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QUrl>

#include <atomic>
#include <memory>

class QSslSocket;
class QThread;

namespace scrivlet::test {

// A hostile HTTPS server on 127.0.0.1, on a thread of its own as a server elsewhere would be: it
// reads a request's head, answers with `head` and then sends `piece` again and again as fast as
// the client takes it, until the client goes (an empty piece: nothing after the head). It speaks
// TLS because the program sends nothing but https beyond this machine, and Qt reads a TLS
// connection through a buffer of its own.
//
// The client trusts it once certificate() is among the default configuration's authorities.
class FloodServer {
public:
    FloodServer(QByteArray head, QByteArray piece);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    bool isListening() const { return m_port != 0; }
    // "https://127.0.0.1:<port>".
    QUrl baseUrl() const;
    // Encrypted bytes handed to the network so far.
    qint64 bytesSent() const { return m_sent.load(); }
    // Milliseconds since bytes last went out; 0 before the first.
    qint64 msSinceLastSend() const;

    // The server's self-signed certificate for 127.0.0.1 (tests only: its key is public).
    static QSslCertificate certificate();

private:
    void serve(QSslSocket* socket);

    QByteArray m_head;
    QByteArray m_piece;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_lastSendMs{0};
    std::unique_ptr<QThread> m_thread;
};

} // namespace scrivlet::test
