// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/GifWriter.h"

#include "platform/formats/gif/FrameDifference.h"
#include "platform/formats/gif/FrameQuantizer.h"

#include <gif_lib.h>

#include <dlfcn.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SCRIVLET_CLEARS_UPPER_VECTOR_HALVES 1
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace scrivlet {

namespace {

// The application extension that makes browsers and viewers repeat a GIF: sub-block 1 holds a
// 16-bit little-endian loop count, 0 meaning forever.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr unsigned char kLoopForever[3] = {1, 0, 0};
// More threads than this only add memory (a frame each in flight).
constexpr int kMaxThreads = 32;

// libimagequant maps pixels with OpenMP, and every thread that calls it would start a team as
// large as the machine. Frames are already spread over one thread per processor, so each of ours
// asks for no team at all. Looked up at run time: the library may be built without OpenMP, and
// then there is nothing to limit.
void limitOpenMpToThisThread()
{
    using SetThreads = void (*)(int);
    static const auto setThreads =
        reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setThreads)
        setThreads(1);
}

#ifdef SCRIVLET_CLEARS_UPPER_VECTOR_HALVES
__attribute__((target("avx"))) void zeroUpperVectorHalves()
{
    _mm256_zeroupper();
}
#endif

// libimagequant's vector code is plain SSE, built for any x86-64. On a thread whose upper halves
// of the AVX registers are in use (left so by code that ran before, or taken over from the
// thread that started it), every such instruction waits on them: a frame took about 1.5× the
// time. Clearing them before each frame gives the library the clean state it was built for. Only
// where the processor has AVX; elsewhere there is nothing to clear.
void clearUpperVectorHalves()
{
#ifdef SCRIVLET_CLEARS_UPPER_VECTOR_HALVES
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperVectorHalves();
#endif
}

int paletteSizeFor(size_t colours)
{
    // A GIF colour table holds a power of two entries, at least two.
    int size = 2;
    while (size_t(size) < colours)
        size *= 2;
    return size;
}

struct Job {
    int index = 0;
    FrameDifference::Change change;
};

// A frame that changes nothing: one transparent pixel, shown for the frame's delay.
IndexedFrame unchangedFrame()
{
    IndexedFrame frame;
    frame.size = QSize(1, 1);
    frame.palette = {qRgb(0, 0, 0), qRgb(0, 0, 0)};
    frame.indices = {0};
    frame.transparentIndex = 0;
    return frame;
}

// A changed rectangle over more than this share of the frame is full motion, and its palette is
// searched quickly: the time goes with the pixels handed to the quantiser, the rectangle's.
constexpr double kQuickShare = 0.25;

std::optional<IndexedFrame> indexChange(const FrameDifference::Change& change, QSize frameSize,
                                        QString* failure)
{
    if (change.area.isEmpty())
        return unchangedFrame();
    if (change.changed.empty())
        return FrameQuantizer::quantize(change.pixels, failure);
    const double area = double(change.area.width()) * change.area.height();
    const auto effort = area > kQuickShare * frameSize.width() * frameSize.height()
                            ? FrameQuantizer::Effort::Quick
                            : FrameQuantizer::Effort::Thorough;
    std::optional<IndexedFrame> frame =
        FrameQuantizer::quantizeChange(change.pixels, change.changed, effort, failure);
    if (frame)
        frame->origin = change.area.topLeft();
    return frame;
}

} // namespace

struct GifWriter::State {
    QSize size;
    int delay = 0;
    int inFlightLimit = 0;

    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable progress;
    std::deque<Job> queue;
    std::map<int, IndexedFrame> ready;
    int added = 0;
    int written = 0;
    // One thread at a time writes to giflib, in frame order: whichever thread finds the next
    // frame ready and nobody writing.
    bool writing = false;
    bool stopping = false;
    bool finished = false;
    std::optional<Error> failure;
    std::vector<std::thread> threads;
    // Used by the thread that adds frames only.
    FrameDifference difference;

    GifFileType* gif = nullptr;
    QByteArray output;
    bool overflowed = false;

    void fail(ErrorCode code, const QString& text);
    void work();
    bool writeHeader();
    bool writeFrame(const IndexedFrame& frame);
    void closeGif(bool keep);
    static int writeBytes(GifFileType* gif, const GifByteType* bytes, int length);
};

void GifWriter::State::fail(ErrorCode code, const QString& text)
{
    // Called with the mutex held.
    if (failure)
        return;
    failure = Error{errorDomain, int(code), text};
    queue.clear();
    ready.clear();
    workAvailable.notify_all();
    progress.notify_all();
}

void GifWriter::State::work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        workAvailable.wait(lock, [&] { return failure || stopping || !queue.empty(); });
        if (failure || queue.empty())
            return;
        Job job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        clearUpperVectorHalves();
        QString why;
        std::optional<IndexedFrame> indexed = indexChange(job.change, size, &why);
        job.change = {};
        lock.lock();
        if (failure)
            return;
        if (!indexed) {
            fail(ErrorCode::Quantization, why);
            return;
        }
        ready.emplace(job.index, std::move(*indexed));
        if (writing)
            continue; // the thread writing now will take this frame when its turn comes
        writing = true;
        for (auto next = ready.find(written); !failure && next != ready.end();
             next = ready.find(written)) {
            IndexedFrame frame = std::move(next->second);
            ready.erase(next);
            lock.unlock();
            const bool ok = writeFrame(frame);
            lock.lock();
            if (!ok) {
                fail(overflowed ? ErrorCode::TooLarge : ErrorCode::Encoding,
                     overflowed ? QStringLiteral("The GIF grew beyond its size limit.")
                                : QStringLiteral("A GIF frame could not be written."));
                break;
            }
            ++written;
            progress.notify_all();
        }
        writing = false;
    }
}

int GifWriter::State::writeBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* state = static_cast<State*>(gif->UserData);
    if (length <= 0)
        return 0;
    if (state->output.size() + length > kMaxBytes) {
        state->overflowed = true;
        return 0;
    }
    state->output.append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

bool GifWriter::State::writeHeader()
{
    int status = 0;
    gif = EGifOpen(this, &State::writeBytes, &status);
    if (!gif)
        return false;
    EGifSetGifVersion(gif, true);
    return EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, nullptr) == GIF_OK &&
           EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, kLoopApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool GifWriter::State::writeFrame(const IndexedFrame& frame)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor =
        frame.transparentIndex >= 0 ? frame.transparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType extension[4] = {};
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
        return false;

    std::vector<GifColorType> colours(size_t(paletteSizeFor(frame.palette.size())));
    for (size_t i = 0; i < frame.palette.size() && i < colours.size(); ++i)
        colours[i] =
            GifColorType{GifByteType(qRed(frame.palette[i])), GifByteType(qGreen(frame.palette[i])),
                         GifByteType(qBlue(frame.palette[i]))};
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map)
        return false;
    // giflib keeps its own copy of the map.
    const bool described =
        EGifPutImageDesc(gif, frame.origin.x(), frame.origin.y(), frame.size.width(),
                         frame.size.height(), false, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described)
        return false;
    // giflib masks the pixels of a line in place, so it gets a copy of each row.
    const int width = frame.size.width();
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; y < frame.size.height(); ++y) {
        const uint8_t* source = frame.indices.data() + size_t(y) * size_t(width);
        std::copy(source, source + width, row.begin());
        if (EGifPutLine(gif, row.data(), width) != GIF_OK)
            return false;
    }
    return true;
}

void GifWriter::State::closeGif(bool keep)
{
    if (!gif)
        return;
    int status = 0;
    const bool closed = EGifCloseFile(gif, &status) == GIF_OK;
    gif = nullptr;
    if (keep && !closed)
        fail(overflowed ? ErrorCode::TooLarge : ErrorCode::Encoding,
             QStringLiteral("The GIF could not be completed."));
}

GifWriter::GifWriter(QSize size, int delayHundredths, int threadCount)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.size = size;
    s.delay = std::clamp(delayHundredths, 0, 65535);
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
        size.height() > kMaxSide) {
        s.fail(
            ErrorCode::UnusableSize,
            QStringLiteral("A GIF cannot be %1 × %2 pixels.").arg(size.width()).arg(size.height()));
        return;
    }
    if (!s.writeHeader()) {
        s.fail(ErrorCode::Encoding, QStringLiteral("The GIF could not be started."));
        return;
    }
    if (threadCount <= 0)
        threadCount = int(std::thread::hardware_concurrency());
    threadCount = std::clamp(threadCount, 1, kMaxThreads);
    // Enough frames to keep every thread busy while the oldest one waits to be written.
    s.inFlightLimit = threadCount + 2;
    for (int i = 0; i < threadCount; ++i)
        s.threads.emplace_back([&s] {
            limitOpenMpToThisThread();
            s.work();
        });
}

GifWriter::~GifWriter()
{
    cancel();
    for (std::thread& t : m_state->threads)
        t.join();
    m_state->closeGif(false);
}

int GifWriter::delayForRate(double framesPerSecond)
{
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond))
        return 1;
    return int(std::clamp(std::round(100.0 / framesPerSecond), 1.0, 65535.0));
}

bool GifWriter::addFrame(const QImage& frame)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (s.finished)
        return false;
    if (!s.failure && frame.size() != s.size)
        s.fail(ErrorCode::FrameSizeMismatch,
               QStringLiteral("A frame of %1 × %2 pixels does not fit a GIF of %3 × %4.")
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(s.size.width())
                   .arg(s.size.height()));
    if (s.failure)
        return false;
    lock.unlock();
    // Worked out here, in frame order, while the threads quantise the frames before.
    const QImage opaque = FrameQuantizer::opaqueRgbx(frame);
    FrameDifference::Change change;
    if (!opaque.isNull())
        change = s.difference.next(opaque);
    lock.lock();
    if (opaque.isNull() || (!change.area.isEmpty() && change.pixels.isNull()))
        s.fail(ErrorCode::Quantization, QStringLiteral("Out of memory for a GIF frame."));
    s.progress.wait(lock, [&] { return s.failure || s.added - s.written < s.inFlightLimit; });
    if (s.failure)
        return false;
    s.queue.push_back(Job{s.added++, std::move(change)});
    s.workAvailable.notify_one();
    return true;
}

std::optional<QByteArray> GifWriter::finish(Error* error)
{
    State& s = *m_state;
    {
        std::unique_lock lock(s.mutex);
        if (s.finished) {
            s.fail(ErrorCode::Encoding, QStringLiteral("The GIF was already finished."));
        } else {
            s.finished = true;
            s.progress.wait(lock, [&] { return s.failure || s.written == s.added; });
            if (!s.failure && s.added == 0)
                s.fail(ErrorCode::NoFrames, QStringLiteral("A GIF needs at least one frame."));
        }
        s.stopping = true;
        s.workAvailable.notify_all();
    }
    for (std::thread& t : s.threads)
        t.join();
    s.threads.clear();

    std::lock_guard lock(s.mutex);
    s.closeGif(!s.failure);
    if (s.failure) {
        s.output.clear();
        if (error)
            *error = *s.failure;
        return std::nullopt;
    }
    return std::exchange(s.output, QByteArray());
}

void GifWriter::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->fail(ErrorCode::Cancelled, QStringLiteral("The GIF was cancelled."));
}

int GifWriter::framesAdded() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->added;
}

std::optional<Error> GifWriter::error() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

} // namespace scrivlet
