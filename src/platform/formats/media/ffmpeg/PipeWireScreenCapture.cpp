// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/PipeWireScreenCapture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace scrivlet {

namespace {

using Result = MediaResult<std::unique_ptr<ScreenCapture>>;
using Clock = std::chrono::steady_clock;

// All four formats in kFormats are packed 32-bit, so strides and row copies use four bytes per
// pixel.
constexpr int kBytesPerPixel = 4;
// How long the desktop has to agree on the picture's format, and to send the first picture.
constexpr std::chrono::seconds kNegotiationTimeout{5};
// Applies only to the first captureFrame; later calls never wait.
constexpr std::chrono::seconds kFirstFrameTimeout{2};
// Upper bound of the buffer sizes offered when the stream connects.
constexpr int kMaxBufferSide = 16384;

// The shared-memory formats a screen is sent in, and FFmpeg's names for them.
struct PixelFormat {
    spa_video_format video;
    AVPixelFormat pixel;
};
// Lists the same four formats that connect offers to the desktop.
constexpr PixelFormat kFormats[] = {
    {SPA_VIDEO_FORMAT_BGRx, AV_PIX_FMT_BGR0},
    {SPA_VIDEO_FORMAT_RGBx, AV_PIX_FMT_RGB0},
    {SPA_VIDEO_FORMAT_BGRA, AV_PIX_FMT_BGRA},
    {SPA_VIDEO_FORMAT_RGBA, AV_PIX_FMT_RGBA},
};

// Gives AV_PIX_FMT_NONE for any format outside the table, which makes connect fail instead of
// encoding an unknown layout.
int pixelFormatOf(uint32_t video)
{
    for (const PixelFormat& format : kFormats)
        if (format.video == video)
            return format.pixel;
    return AV_PIX_FMT_NONE;
}

} // namespace

// PipeWire's listeners, which call back into the capture on PipeWire's thread.
struct PipeWireScreenCapture::Hooks {
    // The hooks stay registered with PipeWire, so they must keep their address; they live behind
    // m_hooks and never move with the capture.
    spa_hook core{};
    spa_hook registry{};
    spa_hook stream{};
    pw_core_events coreEvents{};
    pw_registry_events registryEvents{};
    pw_stream_events streamEvents{};
};

namespace {

// Only errors about the core object itself end the capture; errors reported for other ids are
// ignored.
void onCoreError(void* data, uint32_t id, int, int res, const char* message)
{
    if (id == PW_ID_CORE)
        static_cast<PipeWireScreenCapture*>(data)->streamEnded(
            QStringLiteral("PipeWire: %1 (%2)")
                .arg(QString::fromUtf8(message), QString::fromUtf8(spa_strerror(res))));
}

// Every removed global is passed on; nodeRemoved keeps only the shared node's id.
void onGlobalRemoved(void* data, uint32_t id)
{
    static_cast<PipeWireScreenCapture*>(data)->nodeRemoved(id);
}

// Only the error and unconnected states end the capture; a missing error text becomes an empty
// one.
void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    auto* capture = static_cast<PipeWireScreenCapture*>(data);
    if (state == PW_STREAM_STATE_ERROR)
        capture->streamEnded(QStringLiteral("The shared screen's stream failed: %1")
                                 .arg(QString::fromUtf8(error ? error : "")));
    else if (state == PW_STREAM_STATE_UNCONNECTED)
        capture->streamEnded(QStringLiteral("The desktop stopped sharing the screen."));
}

// The buffers this capture can read: plain or file-backed memory, mapped by PipeWire.
void requestBuffers(pw_stream* stream)
{
    // The 256-byte storage holds this single small param object.
    uint8_t storage[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    // Offers plain pointer memory or file-descriptor memory; with PW_STREAM_FLAG_MAP_BUFFERS set
    // in connect, both arrive mapped, so process can read plane->data directly.
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    const spa_pod* params[] = {buffers};
    pw_stream_update_params(stream, params, 1);
}

// Params that are not a raw-video format, or that fail to parse, are ignored; if no valid one
// arrives, m_negotiated stays false and connect's wait times out.
void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    if (id != SPA_PARAM_Format || !param)
        return;
    auto* capture = static_cast<PipeWireScreenCapture*>(data);
    spa_video_info_raw info{};
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
        spa_format_video_raw_parse(param, &info) < 0)
        return;
    capture->formatChanged(QSize(int(info.size.width), int(info.size.height)),
                           pixelFormatOf(info.format));
}

void onProcess(void* data)
{
    static_cast<PipeWireScreenCapture*>(data)->process();
}

} // namespace

// Runs on PipeWire's thread, both at first negotiation and at any later one. The crop is
// recomputed for the new buffer size, and later buffers are copied with it. requestBuffers is
// called outside m_mutex, and the notify wakes connect's wait.
void PipeWireScreenCapture::formatChanged(QSize bufferPixels, int pixelFormat)
{
    {
        const std::lock_guard lock(m_mutex);
        m_bufferPixels = bufferPixels;
        m_pixelFormat = pixelFormat;
        m_crop = m_source.capturePixels(bufferPixels);
        m_negotiated = true;
    }
    requestBuffers(m_stream);
    m_changed.notify_all();
}

void PipeWireScreenCapture::process()
{
    // Only the newest picture matters: older ones still queued go straight back.
    pw_buffer* newest = nullptr;
    // Drains the queue and keeps only the last buffer; for example, with A, B and C queued, A and
    // B are returned at once and C is read.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(m_stream)) {
        if (newest)
            pw_stream_queue_buffer(m_stream, newest);
        newest = buffer;
    }
    if (!newest)
        return;
    const spa_buffer* buffer = newest->buffer;
    // Only the first plane is read, which is enough for the packed formats offered.
    const spa_data* plane = buffer->n_datas > 0 ? &buffer->datas[0] : nullptr;
    // Buffers without a picture (a pointer's move alone) or marked broken keep the last one.
    if (plane && plane->data && plane->chunk && plane->chunk->size > 0 &&
        !(plane->chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
        const std::lock_guard lock(m_mutex);
        // A stride of zero or less in the chunk is replaced by a tightly packed row of the
        // negotiated width.
        const int stride = plane->chunk->stride > 0 ? plane->chunk->stride
                                                    : m_bufferPixels.width() * kBytesPerPixel;
        const auto* pixels = static_cast<const uint8_t*>(plane->data) + plane->chunk->offset;
        const qsizetype available = qsizetype(plane->maxsize) - plane->chunk->offset;
        // Requires the crop's last byte to lie inside the mapped data; for example, a 200x100 crop
        // at (100, 50) with stride 7680 needs 149*7680 + 300*4 = 1145520 bytes available. If it
        // does not fit, the last picture is kept.
        if (!m_crop.isEmpty() && m_pixelFormat != AV_PIX_FMT_NONE &&
            qsizetype(m_crop.bottom()) * stride + qsizetype(m_crop.right() + 1) * kBytesPerPixel <=
                available) {
            const int rowBytes = m_crop.width() * kBytesPerPixel;
            // Rows are copied with no padding, which is why captureFrame sets linesize to width
            // times four.
            m_latest.resize(size_t(rowBytes) * size_t(m_crop.height()));
            for (int row = 0; row < m_crop.height(); ++row)
                std::memcpy(m_latest.data() + size_t(row) * size_t(rowBytes),
                            pixels + qsizetype(m_crop.y() + row) * stride +
                                qsizetype(m_crop.x()) * kBytesPerPixel,
                            size_t(rowBytes));
            m_latestSize = m_crop.size();
            m_latestFormat = m_pixelFormat;
            // captureFrame compares this count with m_read to tell whether a new picture has
            // arrived.
            ++m_received;
        }
    }
    // The buffer goes back to PipeWire whether or not it was copied, so it can be reused.
    pw_stream_queue_buffer(m_stream, newest);
    m_changed.notify_all();
}

// Only the first reason is kept; later ends, such as the unconnected state that follows an error,
// do not replace it.
void PipeWireScreenCapture::streamEnded(const QString& why)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_ended.isEmpty())
            m_ended = why;
    }
    m_changed.notify_all();
}

void PipeWireScreenCapture::nodeRemoved(uint32_t id)
{
    if (id == m_source.nodeId)
        streamEnded(QStringLiteral("The desktop stopped sharing the screen."));
}

// The rate is clamped to at least 1, so the interval divisions in captureFrame never divide by
// zero; m_frame may be null, and open checks it.
PipeWireScreenCapture::PipeWireScreenCapture(ScreenCastSource source, int framesPerSecond)
    : m_source(std::move(source)), m_framesPerSecond(std::max(1, framesPerSecond)),
      m_hooks(std::make_unique<Hooks>()), m_frame(av_frame_alloc())
{
}

MediaResult<std::unique_ptr<ScreenCapture>>
PipeWireScreenCapture::open(const ScreenCaptureArea& area)
{
    if (!FfmpegMovieWriter::hasEncoder())
        return Result::failure(FfmpegMovieWriter::missingEncoderMessage());
    // The portal's remote descriptor must be present and non-negative, because connect duplicates
    // it.
    if (!area.screenCast || !area.screenCast->remote || *area.screenCast->remote < 0)
        return Result::failure(
            QStringLiteral("The screen cannot be recorded: the desktop shared no screen."));
    if (area.screenCast->selection.isEmpty())
        return Result::failure(QStringLiteral("The screen cannot be recorded: the area is empty."));
    std::unique_ptr<PipeWireScreenCapture> capture(
        new PipeWireScreenCapture(*area.screenCast, area.framesPerSecond));
    // Returning here destroys the capture; its destructor's finish and disconnect skip every
    // PipeWire object that is still null.
    if (!capture->m_frame)
        return Result::failure(QStringLiteral("Out of memory for the screen capture."));
    const MediaStatus connected = capture->connect();
    if (!connected)
        return Result::failure(connected.error());
    return Result::success(std::move(capture));
}

MediaStatus PipeWireScreenCapture::connect()
{
    static std::once_flag initialised;
    // pw_init runs once per process, however many captures are opened.
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    m_loop = pw_thread_loop_new("scrivlet-cast", nullptr);
    if (!m_loop)
        return MediaStatus::failure(QStringLiteral("PipeWire cannot be used."));
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
    if (!m_context || pw_thread_loop_start(m_loop) < 0)
        return MediaStatus::failure(QStringLiteral("PipeWire cannot be used."));

    // The loop stays locked during setup, so no callback runs before every listener and field is
    // in place.
    pw_thread_loop_lock(m_loop);
    // PipeWire closes what it is given; the portal's descriptor stays with its owner.
    const int remote = fcntl(*m_source.remote, F_DUPFD_CLOEXEC, 3);
    m_core = remote >= 0 ? pw_context_connect_fd(m_context, remote, nullptr, 0) : nullptr;
    if (!m_core) {
        pw_thread_loop_unlock(m_loop);
        return MediaStatus::failure(
            QStringLiteral("The shared screen cannot be reached through PipeWire."));
    }
    m_hooks->coreEvents.version = PW_VERSION_CORE_EVENTS;
    m_hooks->coreEvents.error = &onCoreError;
    pw_core_add_listener(m_core, &m_hooks->core, &m_hooks->coreEvents, this);
    // The registry is optional: without it, a removed node is not reported, but the stream still
    // works.
    m_registry = pw_core_get_registry(m_core, PW_VERSION_REGISTRY, 0);
    if (m_registry) {
        m_hooks->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
        m_hooks->registryEvents.global_remove = &onGlobalRemoved;
        pw_registry_add_listener(m_registry, &m_hooks->registry, &m_hooks->registryEvents, this);
    }

    m_stream = pw_stream_new(m_core, "Scrivlet screen recording",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!m_stream) {
        pw_thread_loop_unlock(m_loop);
        return MediaStatus::failure(QStringLiteral("The shared screen cannot be read."));
    }
    m_hooks->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    m_hooks->streamEvents.state_changed = &onStateChanged;
    m_hooks->streamEvents.param_changed = &onParamChanged;
    m_hooks->streamEvents.process = &onProcess;
    pw_stream_add_listener(m_stream, &m_hooks->stream, &m_hooks->streamEvents, this);

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    // 1920x1080 is only the preferred size; the desktop may choose any size from 1x1 to
    // kMaxBufferSide on each side.
    const spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    const spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    const spa_rectangle maxSize = SPA_RECTANGLE(kMaxBufferSide, kMaxBufferSide);
    const spa_fraction defaultRate = SPA_FRACTION(uint32_t(m_framesPerSecond), 1);
    // Rates from 0 to 1000 are accepted, preferring the recording's own rate.
    const spa_fraction minRate = SPA_FRACTION(0, 1);
    const spa_fraction maxRate = SPA_FRACTION(1000, 1);
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
    const spa_pod* params[] = {format};
    // The stream connects to the portal's node and asks PipeWire to map buffers for reading.
    const int connected = pw_stream_connect(
        m_stream, PW_DIRECTION_INPUT, m_source.nodeId,
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    // The loop must be unlocked before waiting, because param_changed runs on the loop thread;
    // while the loop is held, formatChanged could not run and the wait would always time out.
    pw_thread_loop_unlock(m_loop);
    if (connected < 0)
        return MediaStatus::failure(QStringLiteral("The shared screen cannot be read: %1")
                                        .arg(QString::fromUtf8(spa_strerror(connected))));

    // The frame size is known once the desktop has agreed on the picture's format.
    std::unique_lock lock(m_mutex);
    // Waits up to kNegotiationTimeout for formatChanged or an end, whichever comes first.
    m_changed.wait_for(lock, kNegotiationTimeout,
                       [this] { return m_negotiated || !m_ended.isEmpty(); });
    if (!m_ended.isEmpty())
        return MediaStatus::failure(m_ended);
    if (!m_negotiated)
        return MediaStatus::failure(QStringLiteral("The shared screen's stream did not start."));
    // The format was negotiated but is not one of kFormats.
    if (m_pixelFormat == AV_PIX_FMT_NONE)
        return MediaStatus::failure(
            QStringLiteral("The shared screen's picture format cannot be read."));
    // An empty crop from capturePixels is reported as the selection lying off the shared screen.
    if (m_crop.isEmpty())
        return MediaStatus::failure(QStringLiteral("The selection is not on the shared screen."));
    return mediaSuccess();
}

// The loop is stopped before anything is destroyed. Hooks are removed before their objects, and
// each object is destroyed before the one it was made from. Every pointer is reset, so a second
// call does nothing.
void PipeWireScreenCapture::disconnect()
{
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    // With the loop stopped, nothing calls back any more.
    if (m_stream) {
        spa_hook_remove(&m_hooks->stream);
        pw_stream_destroy(m_stream);
        m_stream = nullptr;
    }
    if (m_registry) {
        spa_hook_remove(&m_hooks->registry);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_registry));
        m_registry = nullptr;
    }
    if (m_core) {
        spa_hook_remove(&m_hooks->core);
        pw_core_disconnect(m_core);
        m_core = nullptr;
    }
    if (m_context) {
        pw_context_destroy(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pw_thread_loop_destroy(m_loop);
        m_loop = nullptr;
    }
}

PipeWireScreenCapture::~PipeWireScreenCapture()
{
    if (!m_finished)
        finish();
    disconnect();
    av_frame_free(&m_frame);
}

// Locked because formatChanged may replace the crop on PipeWire's thread.
QSize PipeWireScreenCapture::frameSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_crop.size();
}

// Only one writer per capture; it is given the capture's frame rate.
MediaStatus PipeWireScreenCapture::createWriter(const QString& path)
{
    if (m_writer)
        return MediaStatus::failure(QStringLiteral("The movie is already being written."));
    m_writer = std::make_unique<FfmpegMovieWriter>(m_framesPerSecond);
    return m_writer->create(path);
}

ScreenCapture::FrameReport PipeWireScreenCapture::captureFrame()
{
    if (m_finished)
        return {FrameResult::CaptureFailed, false, QStringLiteral("The capture has ended.")};
    const Clock::time_point now = Clock::now();
    // At 30 fps the interval is 33333 µs, so a call more than 66666 µs after the previous one is
    // late; the first call is never late.
    const auto interval = std::chrono::microseconds(1000000 / m_framesPerSecond);
    const bool late = m_captured && now - m_lastCapture > 2 * interval;
    m_captured = true;
    m_lastCapture = now;
    {
        std::unique_lock lock(m_mutex);
        // The desktop sends a picture when the screen changes: the first may take a moment.
        if (m_read == 0)
            m_changed.wait_for(lock, kFirstFrameTimeout,
                               [this] { return m_received > 0 || !m_ended.isEmpty(); });
        if (!m_ended.isEmpty())
            return {FrameResult::CaptureFailed, late, m_ended};
        // Reached when the first wait timed out with no picture; once a picture has been read,
        // m_received stays above zero.
        if (m_received == 0)
            return {FrameResult::CaptureFailed, late,
                    QStringLiteral("The shared screen sent no picture.")};
        // A still screen sends nothing new: its last picture is this frame too.
        if (m_received != m_read) {
            // Swapping hands the old reading buffer back to process for reuse, with no copy under
            // the lock; m_read records which picture was taken.
            m_reading.swap(m_latest);
            m_readingSize = m_latestSize;
            m_readingFormat = m_latestFormat;
            m_read = m_received;
        }
    }
    // Without a writer, the picture is still taken, then dropped.
    if (!m_writer)
        return {FrameResult::WriterInputFailed, late, QString()};
    // The frame points straight into m_reading; only this thread swaps that buffer, so it stays
    // valid during append.
    m_frame->format = m_readingFormat;
    m_frame->width = m_readingSize.width();
    m_frame->height = m_readingSize.height();
    m_frame->data[0] = m_reading.data();
    m_frame->linesize[0] = m_readingSize.width() * kBytesPerPixel;
    // The steady clock's epoch does not matter: the writer counts times from the first frame it
    // appends.
    const auto microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return m_writer->append(m_frame, microseconds, late);
}

// m_finished is set first, so neither a second call nor the destructor runs the writer's finish
// again.
MediaStatus PipeWireScreenCapture::finish()
{
    if (m_finished)
        return mediaSuccess();
    m_finished = true;
    // The capture stops first: nothing of the screen is read once the recording is over.
    disconnect();
    return m_writer ? m_writer->finish() : mediaSuccess();
}

} // namespace scrivlet
