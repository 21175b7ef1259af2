// SPDX-License-Identifier: GPL-3.0-or-later
// A 10-second 1280 × 720 recording at 30 frames a second (FFmpeg's testsrc2 pattern, H.264 in a
// .mov) exported to an animated GIF by VideoExporter, no crop, one pixel per point, with an
// overlay of a few marks, beside FFmpeg's own two-pass pipeline (a palette per frame, then
// mapping) on the same movie. Both run in this program, one after the other.
//
// Goal: our export in at most a quarter of FFmpeg's time, with a mean PSNR at least as high and
// a file no larger. Each GIF is decoded here with giflib and compared with the movie's pictures,
// decoded here with FFmpeg: FFmpeg's GIF with the plain pictures, ours with the pictures under
// the same overlay (that overlay is what our GIF is meant to show). Two PSNR figures are printed
// for each: against the picture on screen at each tenth of a second (the samples), and against
// the movie frame near it that the GIF frame matches best, since FFmpeg's fps filter takes the
// frame after the sample and would otherwise be charged for the motion in between.
//
// Times are the median of three runs each.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "model/content/Video.h"
#include "model/export/VideoExporter.h"
#include "platform/media/MovieReader.h"
#include "platform/settings/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace scrivlet;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const char* const kOurs = "VideoExporter GIF 1280x720 10s";
const char* const kFfmpeg = "ffmpeg palettegen/paletteuse GIF 1280x720 10s";

struct Workspace {
    QTemporaryDir dir;
    QString movie;
    QString ffmpegGif;
    QByteArray ours;
    std::unique_ptr<UserDefaults> settings;
    std::unique_ptr<Video> video;
    Picture overlay;
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg %s failed\n", qPrintable(arguments.join(' ')));
        return false;
    }
    return true;
}

// A few marks as the document would draw them over a recording: an outlined rectangle, an
// ellipse, a line with a head, and a dimmed band.
Picture makeOverlay()
{
    QImage marks(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    QPainter p(&marks);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 40, 40), 6));
    p.drawRoundedRect(QRectF(120, 420, 360, 220), 12, 12);
    p.setPen(QPen(QColor(250, 200, 0), 8));
    p.drawEllipse(QRectF(760, 80, 300, 180));
    p.setPen(QPen(QColor(40, 120, 255), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(600, 600), QPointF(900, 420));
    QPainterPath head;
    head.moveTo(915, 410);
    head.lineTo(870, 415);
    head.lineTo(895, 455);
    head.closeSubpath();
    p.fillPath(head, QColor(40, 120, 255));
    p.fillRect(QRectF(0, 0, kWidth, 60), QColor(0, 0, 0, 110));
    p.end();
    return Picture::fromPixels(marks);
}

bool prepare()
{
    Workspace& w = workspace();
    if (!w.dir.isValid())
        return false;
    w.movie = w.dir.filePath(QStringLiteral("clip.mov"));
    w.ffmpegGif = w.dir.filePath(QStringLiteral("ffmpeg.gif"));
    if (!runFfmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=10").arg(kWidth).arg(kHeight),
             "-c:v", "libx264", "-pix_fmt", "yuv420p", w.movie}))
        return false;
    w.settings = std::make_unique<UserDefaults>(w.dir.filePath(QStringLiteral("defaults.plist")));
    auto video = Video::fromFile(w.movie, w.settings.get());
    if (!video) {
        std::fprintf(stderr, "%s\n", qPrintable(video.error()));
        return false;
    }
    w.video = std::move(video.value());
    w.overlay = makeOverlay();
    return true;
}

void ours(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        std::optional<Error> failure;
        VideoExporter::GIFDataForVideo(*w.video, w.overlay)
            .subscribe(Observer<QByteArray>{[&](const QByteArray& data) { w.ours = data; },
                                            [&](const Error& e) { failure = e; },
                                            {}});
        if (failure) {
            state.SkipWithError(qPrintable(failure->description));
            return;
        }
    }
}

void ffmpeg(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        if (!runFfmpeg({"-i", w.movie, "-vf",
                        "fps=10,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]"
                        "paletteuse=new=1",
                        w.ffmpegGif})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}

// ---- Reading the GIFs back ----

// The frames of a GIF as a viewer shows them, one at a time: sub-rectangles, transparent pixels
// and disposal applied.
class GifFrames {
public:
    explicit GifFrames(const QByteArray& bytes) : m_bytes(bytes)
    {
        int status = 0;
        m_gif = DGifOpen(this, &GifFrames::read, &status);
        if (m_gif) {
            m_canvas = QImage(m_gif->SWidth, m_gif->SHeight, QImage::Format_RGB32);
            m_canvas.fill(Qt::black);
        }
    }
    ~GifFrames()
    {
        int status = 0;
        if (m_gif)
            DGifCloseFile(m_gif, &status);
    }
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;

    // The next frame; null after the last one or on damage.
    QImage next()
    {
        if (!m_gif)
            return {};
        applyDisposal();
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        while (DGifGetRecordType(m_gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(m_gif, &code, &block) != GIF_OK)
                    return {};
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
                    DGifExtensionToGCB(4, block + 1, &control);
                while (block && DGifGetExtensionNext(m_gif, &block) == GIF_OK && block) {
                }
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                return readImage(control);
            }
        }
        return {};
    }

private:
    static int read(GifFileType* gif, GifByteType* into, int length)
    {
        auto* self = static_cast<GifFrames*>(gif->UserData);
        const qsizetype n = std::min<qsizetype>(length, self->m_bytes.size() - self->m_offset);
        std::memcpy(into, self->m_bytes.constData() + self->m_offset, size_t(n));
        self->m_offset += n;
        return int(n);
    }

    QImage readImage(const GraphicsControlBlock& control)
    {
        if (DGifGetImageDesc(m_gif) != GIF_OK)
            return {};
        const GifImageDesc& d = m_gif->Image;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : m_gif->SColorMap;
        m_disposal = control.DisposalMode;
        m_area = QRect(d.Left, d.Top, d.Width, d.Height);
        if (m_disposal == DISPOSE_PREVIOUS)
            m_before = m_canvas.copy();
        std::vector<GifPixelType> line(size_t(std::max(d.Width, 0)));
        for (int y = 0; y < d.Height; ++y) {
            if (DGifGetLine(m_gif, line.data(), d.Width) != GIF_OK)
                return {};
            const int cy = d.Top + y;
            for (int x = 0; x < d.Width; ++x) {
                const int index = line[size_t(x)];
                const int cx = d.Left + x;
                if (index == control.TransparentColor || !map || index >= map->ColorCount ||
                    cx >= m_canvas.width() || cy >= m_canvas.height())
                    continue;
                const GifColorType c = map->Colors[index];
                m_canvas.setPixel(cx, cy, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        return m_canvas.copy();
    }

    void applyDisposal()
    {
        if (m_disposal == DISPOSE_BACKGROUND) {
            QPainter(&m_canvas).fillRect(m_area, Qt::black);
        } else if (m_disposal == DISPOSE_PREVIOUS && !m_before.isNull()) {
            m_canvas = m_before;
        }
        m_disposal = DISPOSAL_UNSPECIFIED;
    }

    QByteArray m_bytes;
    qsizetype m_offset = 0;
    GifFileType* m_gif = nullptr;
    QImage m_canvas;
    QImage m_before;
    QRect m_area;
    int m_disposal = DISPOSAL_UNSPECIFIED;
};

double psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(pa[x]) - qRed(pb[x]);
            const int dg = qGreen(pa[x]) - qGreen(pb[x]);
            const int db = qBlue(pa[x]) - qBlue(pb[x]);
            squares += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = squares / (3.0 * a.width() * a.height());
    return mse == 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Mean PSNR of a GIF against the movie, two ways: against the picture at each tenth of a second
// (the samples), and against whichever movie frame near that time the GIF frame matches best
// (the frame it shows: a sampler that takes the next frame instead of the current one is not
// charged for the motion in between).
struct Quality {
    int frames = 0;
    double atSamples = 0;
    double atFrameShown = 0;
    // Movie frames between the sample and the frame shown, summed over the GIF's frames.
    int offsets = 0;
};

Quality measure(const QByteArray& gif, bool withOverlay)
{
    Workspace& w = workspace();
    Quality q;
    auto reader = MovieReader::open(w.movie);
    if (!reader)
        return q;
    // Movie frames are 1/30 s apart; GIF frame i samples movie frame 3i. The candidates are the
    // frames from 3i - 1 to 3i + 2, decoded once in order.
    std::map<int, QImage> movie;
    int decoded = -1;
    auto movieFrame = [&](int k) -> const QImage* {
        while (decoded < k) {
            ++decoded;
            auto picture = reader.value()->frameAt(double(decoded) / 30.0);
            if (!picture)
                return nullptr;
            QImage frame = picture.value().convertToFormat(QImage::Format_RGB32);
            if (withOverlay)
                QPainter(&frame).drawImage(0, 0, w.overlay.pixels());
            movie[decoded] = frame;
            movie.erase(movie.begin(), movie.lower_bound(decoded - 4));
        }
        auto it = movie.find(k);
        return it == movie.end() ? nullptr : &it->second;
    };
    GifFrames frames(gif);
    for (QImage frame = frames.next(); !frame.isNull(); frame = frames.next()) {
        const int sample = 3 * q.frames;
        double best = -1;
        int bestOffset = 0;
        for (int k = std::max(0, sample - 1); k <= sample + 2; ++k) {
            const QImage* picture = movieFrame(k);
            if (!picture)
                continue;
            const double value = psnr(frame, *picture);
            if (k == sample)
                q.atSamples += value;
            if (value > best) {
                best = value;
                bestOffset = k - sample;
            }
        }
        q.atFrameShown += best;
        q.offsets += bestOffset;
        ++q.frames;
    }
    if (q.frames > 0) {
        q.atSamples /= q.frames;
        q.atFrameShown /= q.frames;
    }
    return q;
}

} // namespace

// One export per run, three runs each; the summary takes the median.
BENCHMARK(ours)->Name(kOurs)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(
    benchmark::kSecond);
BENCHMARK(ffmpeg)->Name(kFfmpeg)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(
    benchmark::kSecond);

namespace {

// Time, size and picture quality of both GIFs side by side, after the table.
void summarize(const scrivlet::bench::SummaryReporter& reporter)
{
    const auto ourTime = reporter.milliseconds.find(kOurs);
    const auto ffmpegTime = reporter.milliseconds.find(kFfmpeg);
    auto report = [](const char* name, double seconds, const QByteArray& gif, bool overlay) {
        const Quality q = measure(gif, overlay);
        std::printf("%-7s %7.3f s  %10lld bytes  %3d frames  mean PSNR %6.2f dB at the samples, "
                    "%6.2f dB at the frames shown (%+d movie frames in all)\n",
                    name, seconds, static_cast<long long>(gif.size()), q.frames, q.atSamples,
                    q.atFrameShown, q.offsets);
        return q;
    };
    std::printf("\n");
    Quality ourQuality;
    if (ourTime != reporter.milliseconds.end())
        ourQuality = report("ours", ourTime->second / 1000, workspace().ours, true);
    QFile ffmpegFile(workspace().ffmpegGif);
    if (ffmpegTime == reporter.milliseconds.end() || !ffmpegFile.open(QIODevice::ReadOnly))
        return;
    const QByteArray ffmpegBytes = ffmpegFile.readAll();
    const Quality ffmpegQuality = report("ffmpeg", ffmpegTime->second / 1000, ffmpegBytes, false);
    if (ourTime == reporter.milliseconds.end())
        return;
    std::printf("time ours / ffmpeg: %.3f (goal: at most 0.25)\n",
                ourTime->second / ffmpegTime->second);
    std::printf("size ours / ffmpeg: %.3f (goal: at most 1)\n",
                double(workspace().ours.size()) / double(ffmpegBytes.size()));
    std::printf("PSNR ours - ffmpeg: %+.2f dB at the frames shown, %+.2f dB at the samples "
                "(goal: at least 0)\n",
                ourQuality.atFrameShown - ffmpegQuality.atFrameShown,
                ourQuality.atSamples - ffmpegQuality.atSamples);
}

[[maybe_unused]] const bool registered = scrivlet::bench::setProgram({.prepare = prepare, .summarize = summarize});

} // namespace
