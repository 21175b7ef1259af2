// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeWireTestSource.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace scrivlet::test {

namespace {

// BGRx keeps four bytes for every pixel, so a row's stride is width × 4: a 640-pixel-wide picture
// has an 2560-byte stride.
constexpr int kBytesPerPixel = 4;
// Used both as the frame rate offered in the format and to set the timer period, so the two always
// agree.
constexpr int kFramesPerSecond = 30;

// Polls `condition` every 10 ms until it holds or `timeoutMs` has passed, and returns false on
// timeout. The condition is tested before the deadline, so even a zero timeout tests it once.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

QString PipeWireDaemon::socketPath()
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pipewire-0"));
}

// Starts the daemon and waits up to 10 s until its socket accepts a connection, and only then
// starts the session manager. `m_started` stays false if either program fails to launch or the
// socket never answers. Launching is all that is checked for the session manager, not that it is
// ready.
PipeWireDaemon::PipeWireDaemon()
{
    // Closes each probe connection straight away, so polling leaves no descriptors open.
    const auto reachable = [] {
        const int fd = connect();
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    };
    // The children's error output shows up among the test's own output.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("pipewire"), {});
    if (!m_daemon.waitForStarted() || !waitFor(reachable, 10000))
        return;
    m_sessionManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sessionManager.start(QStringLiteral("wireplumber"), {});
    m_started = m_sessionManager.waitForStarted();
}

// Stops the session manager before the daemon, in the order of the list. Each gets a terminate,
// then a kill if it has not ended within 5 s, and a second wait after the kill. The socket and its
// lock file are then removed, so a later daemon in the same runtime folder finds neither.
PipeWireDaemon::~PipeWireDaemon()
{
    for (QProcess* process : {&m_sessionManager, &m_daemon}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
    QFile::remove(socketPath());
    QFile::remove(socketPath() + QStringLiteral(".lock"));
}

// The address is zero-filled and the path must be strictly shorter than `sun_path`, so the copied
// path always ends in a NUL. On any failure the socket is closed and -1 is returned. SOCK_CLOEXEC
// keeps the descriptor out of processes started later.
int PipeWireDaemon::connect()
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The hook and event table must stay at one address while the listener is registered, so they live
// on the heap, behind a pointer the header can declare without PipeWire types.
struct PipeWireTestSource::Hooks {
    spa_hook stream{};
    pw_stream_events events{};
};

namespace {

// `data` is the PipeWireTestSource passed as `this` when the listener and the timer were added.
// These calls run on the loop thread.
void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    static_cast<PipeWireTestSource*>(data)->paramChanged(id, param);
}

void onTimer(void* data, uint64_t)
{
    static_cast<PipeWireTestSource*>(data)->sendPicture();
}

} // namespace

// Each 40-pixel block takes one colour. Pixel (85, 10) is in column 2, row 0, so its colour is
// rgb(106, 0, 138).
QColor PipeWireTestSource::colour(QPoint pixel)
{
    const int column = pixel.x() / kBlock;
    const int row = pixel.y() / kBlock;
    // Far apart for every block of a small picture, so compression cannot blur one into another.
    return QColor::fromRgb((column * 53) % 256, (row * 71) % 256, ((column + row) * 37 + 64) % 256);
}

// `pw_init` runs once per process. The loop thread is started before the core connects, so
// everything after that holds the loop lock. If no daemon is reachable, `m_core` stays null and no
// stream is made; `nodeId()` then returns 0.
PipeWireTestSource::PipeWireTestSource(QSize size)
    : m_size(size), m_hooks(std::make_unique<Hooks>())
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    m_loop = pw_thread_loop_new("test-source", nullptr);
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    pw_thread_loop_start(m_loop);
    pw_thread_loop_lock(m_loop);
    m_core = pw_context_connect(m_context, nullptr, 0);
    if (!m_core) {
        pw_thread_loop_unlock(m_loop);
        return;
    }
    m_stream = pw_stream_new(m_core, "test monitor",
                             pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
    m_hooks->events.version = PW_VERSION_STREAM_EVENTS;
    m_hooks->events.param_changed = &onParamChanged;
    // The listener is added before `pw_stream_connect`, so the format negotiation that connecting
    // starts reaches `paramChanged`.
    pw_stream_add_listener(m_stream, &m_hooks->stream, &m_hooks->events, this);

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    const spa_rectangle pictureSize =
        SPA_RECTANGLE(uint32_t(size.width()), uint32_t(size.height()));
    const spa_fraction rate = SPA_FRACTION(kFramesPerSecond, 1);
    // A single fixed format is offered, with no ranges: raw BGRx video of exactly `size` pixels at
    // 30/1.
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&pictureSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    const spa_pod* params[] = {format};
    // DRIVER makes this stream set its own timing rather than follow another node. MAP_BUFFERS
    // maps buffer memory, so `plane.data` can be written in `sendPicture`. PW_ID_ANY leaves the
    // linking to the session manager.
    pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params,
                      1);
    // The timer runs on the same loop as the stream's events, so `sendPicture` and `paramChanged`
    // share one thread.
    m_timer = pw_loop_add_timer(pw_thread_loop_get_loop(m_loop), &onTimer, this);
    // 1 000 000 000 / 30 = 33 333 333 ns. This value is both the first expiry and the repeat
    // period, and the `false` argument makes it relative.
    timespec interval{0, 1000000000L / kFramesPerSecond};
    pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_timer, &interval, &interval, false);
    pw_thread_loop_unlock(m_loop);
}

// The loop thread is stopped first, so no timer or stream callback can run during teardown. Then
// the timer, listener, stream, core, context and loop are released in the reverse of their
// creation order.
PipeWireTestSource::~PipeWireTestSource()
{
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_timer)
        pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_timer);
    if (m_stream) {
        spa_hook_remove(&m_hooks->stream);
        pw_stream_destroy(m_stream);
    }
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_thread_loop_destroy(m_loop);
}

// The node id is filled in on the loop thread, so each poll reads it under the loop lock, for up
// to 10 s. Returns 0 when there is no stream or on timeout.
uint32_t PipeWireTestSource::nodeId()
{
    if (!m_stream)
        return 0;
    uint32_t id = SPA_ID_INVALID;
    waitFor(
        [&] {
            pw_thread_loop_lock(m_loop);
            id = pw_stream_get_node_id(m_stream);
            pw_thread_loop_unlock(m_loop);
            return id != SPA_ID_INVALID;
        },
        10000);
    return id == SPA_ID_INVALID ? 0 : id;
}

// Answers only a negotiated format; a null param clears it. It asks for 2 to 8 buffers (4
// preferred), each one memfd block of stride × height bytes. At 640×480 that is 2560 × 480 = 1 228
// 800 bytes.
void PipeWireTestSource::paramChanged(uint32_t id, const void* param)
{
    if (id != SPA_PARAM_Format || !param)
        return;
    const int stride = m_size.width() * kBytesPerPixel;
    uint8_t storage[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * m_size.height()), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
    const spa_pod* params[] = {buffers};
    pw_stream_update_params(m_stream, params, 1);
}

// Does nothing while sending is off or the stream is not streaming. A dequeued buffer is always
// queued back, even when it is not filled, and `m_sent` counts only the filled ones.
void PipeWireTestSource::sendPicture()
{
    if (!m_sending || pw_stream_get_state(m_stream, nullptr) != PW_STREAM_STATE_STREAMING)
        return;
    pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream);
    if (!buffer)
        return;
    spa_data& plane = buffer->buffer->datas[0];
    const int stride = m_size.width() * kBytesPerPixel;
    // The loops below write stride × height bytes, so an unmapped plane or a smaller one is
    // skipped.
    if (plane.data && plane.maxsize >= uint32_t(stride * m_size.height())) {
        auto* pixels = static_cast<uint8_t*>(plane.data);
        for (int y = 0; y < m_size.height(); ++y)
            for (int x = 0; x < m_size.width(); ++x) {
                const QColor c = colour(QPoint(x, y));
                // Offsets are computed in qsizetype, so y × stride is not worked out in int.
                uint8_t* p = pixels + qsizetype(y) * stride + qsizetype(x) * kBytesPerPixel;
                p[0] = uint8_t(c.blue());
                p[1] = uint8_t(c.green());
                p[2] = uint8_t(c.red());
                p[3] = 0xff;
            }
        // The chunk tells the consumer where the written bytes lie and how long a row is.
        plane.chunk->offset = 0;
        plane.chunk->size = uint32_t(stride * m_size.height());
        plane.chunk->stride = stride;
        ++m_sent;
    }
    pw_stream_queue_buffer(m_stream, buffer);
}

} // namespace scrivlet::test
