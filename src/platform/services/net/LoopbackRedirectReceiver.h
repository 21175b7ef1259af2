// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace scrivlet {

// Catches the browser's return from a sign-in page: a one-shot HTTP listener on 127.0.0.1 and a
// free port that waits for one GET of its path, answers the browser with a short page, and hands
// the request's query to the caller. Other paths get a 404 and are otherwise ignored, so a stray
// request (a favicon) does not end the wait.
//
// A wait that nobody ends (the browser tab was closed) gives up after the time limit and hands
// over nothing, so a new sign-in can start.
class LoopbackRedirectReceiver {
public:
    // The query of the redirect, or nullopt when the time ran out.
    using Completion = std::function<void(const std::optional<QUrlQuery>& query)>;

    static constexpr int kDefaultTimeLimitMs = 10 * 60 * 1000;

    LoopbackRedirectReceiver(QString path, QString pageText, Completion completion,
                             int timeLimitMs = kDefaultTimeLimitMs);
    ~LoopbackRedirectReceiver();
    LoopbackRedirectReceiver(const LoopbackRedirectReceiver&) = delete;
    LoopbackRedirectReceiver& operator=(const LoopbackRedirectReceiver&) = delete;

    bool isListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port><path>".
    QString redirectUri() const;

private:
    void accept();
    void finish(const std::optional<QUrlQuery>& query);

    QString m_path;
    QString m_pageText;
    Completion m_completion;
    QTcpServer m_server;
    QTimer m_timeLimit;
};

} // namespace scrivlet
