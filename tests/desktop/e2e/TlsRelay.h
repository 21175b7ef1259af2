// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>

namespace scrivlet::e2e {

// The https front of a loopback fake: it takes TLS connections on `address`:`port` with the
// certificate it is given and hands what each one says, in the clear, to the fake on
// 127.0.0.1:`target`, and the fake's answers back, closing each side when the other closes.
// So a plain fake of the tests (FakeHttpServer) is reached by the program as an https server.
class TlsRelay {
public:
    TlsRelay(const QSslConfiguration& configuration, quint16 target);
    ~TlsRelay();
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    bool listen(const QHostAddress& address, quint16 port);
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_server.errorString(); }
    // Stops taking connections: the service is down.
    void close() { m_server.close(); }
    // While held, the fake's answers wait here (the fake has answered; the program has not
    // heard yet); letting go hands on everything kept.
    void hold(bool held);

private:
    void relay(QSslSocket* client);
    void handOn(QSslSocket* client);

    quint16 m_target;
    bool m_held = false;
    QSslServer m_server;
};

} // namespace scrivlet::e2e
