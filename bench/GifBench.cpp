// SPDX-License-Identifier: GPL-3.0-or-later
// Ten-second 1280 × 720 recordings at 30 frames a second exported to animated GIFs by
// VideoExporter (no crop, one pixel per point, a few marks laid over every frame), beside FFmpeg's
// two palette pipelines on the same movies, all run by this program:
//   single: a palette per frame, every frame written whole
//       fps=10,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1
//   diff: one palette from what changes, only the changed rectangle of each frame written
//       fps=10,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle
// Of the two, the anchor is the smaller GIF at equal or better PSNR; when neither is both
// smaller and as good, the figures are set beside each.
//
// Two movies, both made here from FFmpeg's own sources and encoded with H.264 in a .mov:
//   testsrc2: FFmpeg's full-motion test pattern.
//   screen: what a screen recording shows: a light-grey desktop with a window holding a still
//       block of text and two pictures, a small box moving across it and a line of text that
//       grows as it is typed.
//
// The sides alternate (ours, single, diff, then the other way round, and so on) so that a busy
// machine slows each alike; each side's wall time and processor time (ours: this process's, all
// threads; FFmpeg's: the child's, from wait4) are the medians over the rounds. The round count is
// GIF_BENCH_ROUNDS (3 unless set).
//
// Each GIF is decoded here with giflib, sub-rectangles, transparency and disposal applied, and
// compared with the movie's pictures decoded here with FFmpeg: FFmpeg's GIFs with the plain
// pictures, ours with the pictures under the same marks (that is what our GIF is meant to show).
// Two PSNR figures are printed for each: against the picture on screen at each tenth of a second
// (the samples), and against the movie frame near it that the GIF frame matches best, since
// FFmpeg's fps filter takes the frame after the sample and would otherwise be charged for the
// motion in between. The goals compare the second.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "GifFrames.h"
#include "model/content/Video.h"
#include "model/export/VideoExporter.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/framework/settings/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace scrivlet;
using scrivlet::bench::GifFrames;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kMovieRate = 30;

const char* const kSinglePipeline =
    "fps=10,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1";
const char* const kDiffPipeline = "fps=10,split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]"
                                  "paletteuse=diff_mode=rectangle";

// Mean PSNR of a GIF against the movie, two ways: against the picture at each tenth of a second
// (the samples), and against whichever movie frame near that time the GIF frame matches best.
struct Quality {
    int frames = 0;
    double atSamples = 0;
    double atFrameShown = 0;
    // Movie frames between the sample and the frame shown, summed over the GIF's frames.
    int offsets = 0;
};

// One way of making the GIF of a clip: ours, or an FFmpeg pipeline.
struct Side {
    Side(const char* n, const char* graph = nullptr) : name(n), pipeline(graph) {}

    const char* name = "";
    // The FFmpeg filter graph; null for ours.
    const char* pipeline = nullptr;
    std::vector<bench::Times> costs;
    QByteArray gif;
    Quality quality;
};

struct Clip {
    explicit Clip(const char* n) : name(n) {}

    const char* name = "";
    QString movie;
    std::unique_ptr<Video> video;
    Side ours{"ours"};
    Side single{"ffmpeg single", kSinglePipeline};
    Side diff{"ffmpeg diff", kDiffPipeline};
};

struct Workspace {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> settings;
    Picture overlay;
    Clip testsrc2{"testsrc2"};
    Clip screen{"screen"};
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

int rounds()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("GIF_BENCH_ROUNDS", &ok);
    return ok && n > 0 ? n : 3;
}

// Runs ffmpeg in the workspace folder (where the text files of the screen clip are).
bool makeMovie(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(workspace().dir.path());
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg %s failed\n", qPrintable(arguments.join(' ')));
        return false;
    }
    return true;
}

bool writeText(const QString& name, const QByteArray& text)
{
    QFile file(workspace().dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool makeTestsrc2(Clip& clip)
{
    clip.movie = workspace().dir.filePath(QStringLiteral("testsrc2.mov"));
    return makeMovie(
        {"-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=10").arg(kWidth).arg(kHeight), "-c:v",
         "libx264", "-pix_fmt", "yuv420p", clip.movie});
}

// A window on a light-grey desktop: a title bar, a paragraph, a still picture (the first frame of
// testsrc2) and colour bars; a line of monospaced text revealed five characters a second (a
// white cover slides off it); a small blue box gliding across on a wave.
bool makeScreen(Clip& clip)
{
    if (!writeText(QStringLiteral("block.txt"),
                   "Quarterly figures and notes\n"
                   "Revenue grew in every region but one, led by the north.\n"
                   "Costs held steady; travel fell by a fifth after the change.\n"
                   "The new release shipped on time with two known issues.\n"
                   "Support tickets dropped 12 percent month over month.\n"
                   "Next steps are listed below with owners and dates.\n"
                   "- Review the pricing page copy (Ana, Friday)\n"
                   "- Finish the export dialog (Ben, next week)\n"
                   "- Plan the user study (Chloe, end of month)\n") ||
        !writeText(QStringLiteral("typed.txt"),
                   "Typing a new note about the meeting tomorrow at nine thirty sharp"))
        return false;
    const QString fonts = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    const QString graph =
        QStringLiteral(
            "color=c=0xE8E8E8:s=1280x720:r=30:d=10,"
            "drawbox=x=80:y=60:w=1120:h=600:color=white:t=fill,"
            "drawbox=x=80:y=60:w=1120:h=36:color=0xD4D4DC:t=fill,"
            "drawtext=fontfile=%1DejaVuSans.ttf:textfile=block.txt:x=120:y=130:fontsize=20:"
            "fontcolor=0x282828:line_spacing=10,"
            "drawtext=fontfile=%1DejaVuSansMono.ttf:textfile=typed.txt:x=120:y=600:fontsize=20:"
            "fontcolor=0x202040[page];"
            "testsrc2=s=320x180:r=30:d=10,trim=end_frame=1,loop=loop=-1:size=1[picture];"
            "smptehdbars=s=320x180:r=30:d=10[bars];"
            "color=c=white:s=1000x30:r=30:d=10[cover];"
            "color=c=0x3070E0:s=40x40:r=30:d=10[box];"
            "[page][picture]overlay=x=820:y=130:shortest=1[a];"
            "[a][bars]overlay=x=820:y=340:shortest=1[b];"
            "[b][cover]overlay=x='120+floor(t*5)*12':y=596:shortest=1,"
            "drawbox=x=1200:y=0:w=80:h=720:color=0xE8E8E8:t=fill[c];"
            "[c][box]overlay=x='100+t*100':y='540+40*sin(t)':shortest=1")
            .arg(fonts);
    clip.movie = workspace().dir.filePath(QStringLiteral("screen.mov"));
    return makeMovie({"-filter_complex", graph, "-frames:v", "300", "-c:v", "libx264", "-pix_fmt",
                      "yuv420p", clip.movie});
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

bool openVideo(Clip& clip)
{
    auto video = Video::fromFile(clip.movie, workspace().settings.get());
    if (!video) {
        std::fprintf(stderr, "%s\n", qPrintable(video.error()));
        return false;
    }
    clip.video = std::move(video.value());
    return true;
}

bool prepare()
{
    Workspace& w = workspace();
    if (!w.dir.isValid())
        return false;
    w.settings = std::make_unique<UserDefaults>(w.dir.filePath(QStringLiteral("defaults.plist")));
    w.overlay = makeOverlay();
    return makeTestsrc2(w.testsrc2) && makeScreen(w.screen) && openVideo(w.testsrc2) &&
           openVideo(w.screen);
}

// ---- Timing ----

std::optional<bench::Times> runOurs(const Clip& clip, QByteArray* gif)
{
    std::optional<Error> failure;
    const bench::Times cost = bench::timed([&] {
        VideoExporter::GIFDataForVideo(*clip.video, workspace().overlay)
            .subscribe(Observer<QByteArray>{[&](const QByteArray& data) { *gif = data; },
                                            [&](const Error& e) { failure = e; },
                                            {}});
    });
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", clip.name, qPrintable(failure->description));
        return std::nullopt;
    }
    return cost;
}

// FFmpeg as a child of this process, so wait4 tells its own processor time.
std::optional<bench::Times> runFfmpeg(const Clip& clip, const char* pipeline, QByteArray* gif)
{
    const QString out = workspace().dir.filePath(QStringLiteral("ffmpeg.gif"));
    const QByteArray movie = clip.movie.toLocal8Bit();
    const QByteArray target = out.toLocal8Bit();
    std::vector<const char*> arguments{
        "ffmpeg",           "-v",   "error", "-y", "-i", movie.constData(), "-vf", pipeline,
        target.constData(), nullptr};
    const double wall = bench::wallMs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(arguments.data()),
                     environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: ffmpeg -vf %s failed\n", clip.name, pipeline);
        return std::nullopt;
    }
    const bench::Times cost{bench::wallMs() - wall, bench::processorMs(usage)};
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    *gif = file.readAll();
    return cost;
}

bool run(const Clip& clip, Side& side)
{
    const std::optional<bench::Times> cost =
        side.pipeline ? runFfmpeg(clip, side.pipeline, &side.gif) : runOurs(clip, &side.gif);
    if (!cost)
        return false;
    side.costs.push_back(*cost);
    return true;
}

// All sides of a clip, the order turned round every other round.
void compare(benchmark::State& state, Clip* clip)
{
    for (auto _ : state) {
        Side* const sides[] = {&clip->ours, &clip->single, &clip->diff};
        if (!bench::inTurn(rounds(), 3, bench::Order::TurnAbout,
                           [&](int side) { return run(*clip, *sides[side]); })) {
            state.SkipWithError("a GIF could not be made");
            return;
        }
    }
}

// ---- Quality ----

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

Quality measure(const QString& moviePath, const QByteArray& gif, bool withOverlay)
{
    Quality q;
    auto reader = MovieReader::open(moviePath);
    if (!reader)
        return q;
    // Movie frames are 1/30 s apart; GIF frame i samples movie frame 3i. The candidates are the
    // frames from 3i - 1 to 3i + 2, decoded once in order.
    std::map<int, QImage> movie;
    int decoded = -1;
    auto movieFrame = [&](int k) -> const QImage* {
        while (decoded < k) {
            ++decoded;
            auto picture = reader.value()->frameAt(double(decoded) / kMovieRate);
            if (!picture)
                return nullptr;
            QImage frame = picture.value().convertToFormat(QImage::Format_RGB32);
            if (withOverlay)
                QPainter(&frame).drawImage(0, 0, workspace().overlay.pixels());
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

// One benchmark per clip; each runs every side GIF_BENCH_ROUNDS times, alternating.
BENCHMARK_CAPTURE(compare, screen, &workspace().screen)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(compare, testsrc2, &workspace().testsrc2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

namespace {

// A is at least as good as B: no larger, and no further from the movie (within a hundredth of a
// decibel).
bool dominates(const Side& a, const Side& b)
{
    return a.gif.size() <= b.gif.size() && a.quality.atFrameShown >= b.quality.atFrameShown - 0.01;
}

void printRatios(const Side& ours, const Side& anchor, double sizeGoal)
{
    const bench::Times o = bench::median(ours.costs);
    const bench::Times a = bench::median(anchor.costs);
    std::printf("  vs %-13s  processor %.3f (goal: at most 1)  wall %.3f  size %.3f (goal: at "
                "most %.2f)  PSNR %+.2f dB at the frames shown, %+.2f dB at the samples (goal: "
                "at least 0)\n",
                anchor.name, o.processorMs / a.processorMs, o.wallMs / a.wallMs,
                double(ours.gif.size()) / double(anchor.gif.size()), sizeGoal,
                ours.quality.atFrameShown - anchor.quality.atFrameShown,
                ours.quality.atSamples - anchor.quality.atSamples);
}

void summarizeClip(Clip& clip, double sizeGoal)
{
    if (clip.ours.costs.empty() || clip.single.costs.empty() || clip.diff.costs.empty())
        return;
    std::printf("\n%s (%zu rounds; medians)\n", clip.name, clip.ours.costs.size());
    for (Side* side : {&clip.ours, &clip.single, &clip.diff}) {
        side->quality = measure(clip.movie, side->gif, side->pipeline == nullptr);
        const bench::Times c = bench::median(side->costs);
        std::printf("  %-13s  wall %7.3f s  processor %7.3f s  %10lld bytes  %3d frames  PSNR "
                    "%6.2f dB at the frames shown, %6.2f dB at the samples (%+d movie frames)\n",
                    side->name, c.wallMs / 1000, c.processorMs / 1000,
                    static_cast<long long>(side->gif.size()), side->quality.frames,
                    side->quality.atFrameShown, side->quality.atSamples, side->quality.offsets);
    }
    const Side* anchor = dominates(clip.single, clip.diff)   ? &clip.single
                         : dominates(clip.diff, clip.single) ? &clip.diff
                                                             : nullptr;
    if (anchor) {
        std::printf("  anchor: %s (no larger, at equal or better PSNR)\n", anchor->name);
        printRatios(clip.ours, *anchor, sizeGoal);
        return;
    }
    std::printf("  anchor: neither pipeline is both smaller and as good; ours beside each\n");
    printRatios(clip.ours, clip.single, sizeGoal);
    printRatios(clip.ours, clip.diff, sizeGoal);
}

void summarize(const scrivlet::bench::SummaryReporter&)
{
    // Size: the screen recording must come out at most 0.8 of the anchor's; the full-motion
    // clip keeps its quality lead, its size is only shown.
    summarizeClip(workspace().screen, 0.8);
    summarizeClip(workspace().testsrc2, 1.0);
}

[[maybe_unused]] const bool registered =
    scrivlet::bench::setProgram({.prepare = prepare, .summarize = summarize});

} // namespace
