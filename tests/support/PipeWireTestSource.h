// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct pw_context;
struct pw_core;
struct pw_stream;
struct pw_thread_loop;
struct spa_source;

namespace scrivlet::test {

// A PipeWire daemon and its session manager (which links streams to the nodes they ask for),
// on the test desktop's private runtime folder, as long as the object lives.
class PipeWireDaemon {
public:
    PipeWireDaemon();
    ~PipeWireDaemon();
    PipeWireDaemon(const PipeWireDaemon&) = delete;
    PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

    bool started() const { return m_started; }
    // A new connection to the daemon, as the screen-cast portal's OpenPipeWireRemote gives one;
    // the caller owns it. -1 when it cannot connect.
    static int connect();
    static QString socketPath();

private:
    QProcess m_daemon;
    QProcess m_sessionManager;
    bool m_started = false;
};

// A video source node, as a desktop's shared monitor is: a stream of BGRx pictures of `size`
// pixels, 30 a second while it sends, every pixel in the colour of its 40-pixel block (colour()).
class PipeWireTestSource {
public:
    static constexpr int kBlock = 40;

    explicit PipeWireTestSource(QSize size);
    ~PipeWireTestSource();
    PipeWireTestSource(const PipeWireTestSource&) = delete;
    PipeWireTestSource& operator=(const PipeWireTestSource&) = delete;

    // Waits until the node exists; 0 when it does not come.
    uint32_t nodeId();
    // The colour of the picture at `pixel`.
    static QColor colour(QPoint pixel);
    // Whether new pictures are sent; a still screen sends none.
    void setSending(bool sending) { m_sending = sending; }
    int picturesSent() const { return m_sent; }

    // For PipeWire's callbacks, on its thread.
    void paramChanged(uint32_t id, const void* param);
    void sendPicture();

private:
    QSize m_size;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_source* m_timer = nullptr;
    struct Hooks;
    std::unique_ptr<Hooks> m_hooks;
    std::atomic<bool> m_sending{true};
    std::atomic<int> m_sent{0};
};

} // namespace scrivlet::test
