// SPDX-License-Identifier: GPL-3.0-or-later
// Ten-second 1280 × 720 recordings at 30 frames a second, with a few marks and a dimmed band laid
// over every frame, made into animated GIFs at 10 frames a second: by VideoExporter (ours, the
// gif-export program beside this one) and by FFmpeg's best two-pass pipeline (the anchor), one
// palette from what changes and only the changed rectangle of each frame written, with
// Sierra-2-4A error diffusion.
//
// Both sides make the same GIF of the same frames: the movie's frames 0, 3, 6 ... (the pictures
// at each tenth of a second) with the same overlay picture laid over them. FFmpeg reads the marks
// from the PNG file ours reads them from, and composites them with its overlay filter:
//   [0:v]select=not(mod(n\,3))[m];[m][1:v]overlay=format=rgb,split[a][b];
//   [a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=sierra2_4a:diff_mode=rectangle
// Each side is a process of its own and is timed whole, start-up included: the processor time
// (user and system, every thread) wait4 reports for the child, and its wall time.
//
// Two movies, both made here from FFmpeg's own sources and encoded with H.264 in a .mov:
//   testsrc2: FFmpeg's full-motion test pattern.
//   screen: what a screen recording shows: a light-grey desktop with a window holding a still
//       block of text and two pictures, a small box moving across it and a line of text that
//       grows as it is typed.
//
// The sides take turns (ours, FFmpeg, then the other way round, and so on) so that a busy machine
// slows each alike; the figures are the medians over the rounds, GIF_BENCH_ROUNDS (5 unless set).
// GIF_BENCH_BEFORE may name another build's gif-export, timed as a third side ("before"), so a
// change to the encoder is shown beside the code before it in the same run.
//
// Quality: each GIF is decoded here with giflib (sub-rectangles, transparency and disposal
// applied) and every frame compared with the reference, the movie's frame decoded here with the
// overlay drawn over it: PSNR and SSIM over red, green and blue. So neither side is charged for
// what its input lacks, each side's input is compared with the reference too (FFmpeg's, as its
// filters hand it to the palette; ours, as VideoExporter hands it to the encoder).
#include "BenchMain.h"
#include "BenchSupport.h"
#include "GifFrames.h"
#include "GifQuality.h"
#include "model/content/Video.h"
#include "model/export/VideoExporter.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/framework/settings/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace scrivlet;
using scrivlet::bench::GifFrames;
using scrivlet::bench::Likeness;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kMovieRate = 30;
// Movie frames per GIF frame: 30 frames a second made into 10.
constexpr int kFrameStep = 3;

// The frames FFmpeg reads: every third movie frame with the marks over it.
const char* const kInputGraph = "[0:v]select=not(mod(n\\,3))[m];[m][1:v]overlay=format=rgb";
const char* const kAnchorPipeline = ",split[a][b];[a]palettegen=stats_mode=diff[p];"
                                    "[b][p]paletteuse=dither=sierra2_4a:diff_mode=rectangle";

// The mean likeness of a GIF's (or an input's) frames to the reference.
struct Quality {
    int frames = 0;
    Likeness mean;

    void add(const Likeness& l)
    {
        mean.psnr += l.psnr;
        mean.ssim += l.ssim;
        ++frames;
    }
    // Sums to means, once every frame is added.
    void finish()
    {
        if (frames > 0) {
            mean.psnr /= frames;
            mean.ssim /= frames;
        }
    }
};

// One way of making the GIF of a clip.
struct Side {
    enum class Kind { Ours, Before, Ffmpeg };
    Side(const char* n, Kind k) : name(n), kind(k) {}

    const char* name = "";
    Kind kind;
    std::vector<bench::Times> costs;
    QByteArray gif;
    Quality quality;
};

struct Clip {
    explicit Clip(const char* n) : name(n) {}

    const char* name = "";
    QString movie;
    Side ours{"ours", Side::Kind::Ours};
    Side before{"ours before", Side::Kind::Before};
    Side anchor{"ffmpeg", Side::Kind::Ffmpeg};
};

struct Workspace {
    QTemporaryDir dir;
    QString overlayFile;
    QImage overlay;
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
    return ok && n > 0 ? n : 5;
}

QString beforeProgram()
{
    return qEnvironmentVariable("GIF_BENCH_BEFORE");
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
QImage makeOverlay()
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
    return marks;
}

bool prepare()
{
    Workspace& w = workspace();
    if (!w.dir.isValid())
        return false;
    w.overlay = makeOverlay();
    w.overlayFile = w.dir.filePath(QStringLiteral("marks.png"));
    // Both sides and the reference read the marks from this file.
    if (!w.overlay.save(w.overlayFile))
        return false;
    w.overlay = QImage(w.overlayFile).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return makeTestsrc2(w.testsrc2) && makeScreen(w.screen);
}

// ---- Timing ----

// `arguments` as a child of this process, so wait4 tells its own processor time.
std::optional<bench::Times> runChild(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double wall = bench::wallMs();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return bench::Times{bench::wallMs() - wall, bench::processorMs(usage)};
}

bool run(const Clip& clip, Side& side)
{
    const QString out = workspace().dir.filePath(QStringLiteral("out.gif"));
    const std::string movie = clip.movie.toStdString();
    const std::string target = out.toStdString();
    const std::string marks = workspace().overlayFile.toStdString();
    std::vector<std::string> arguments;
    if (side.kind == Side::Kind::Ffmpeg) {
        arguments = {"ffmpeg",
                     "-v",
                     "error",
                     "-y",
                     "-i",
                     movie,
                     "-i",
                     marks,
                     "-filter_complex",
                     std::string(kInputGraph) + kAnchorPipeline,
                     "-fps_mode",
                     "passthrough",
                     target};
    } else {
        const QString program = side.kind == Side::Kind::Ours
                                    ? QCoreApplication::applicationDirPath() + "/gif-export"
                                    : beforeProgram();
        arguments = {program.toStdString(), movie, marks, target};
    }
    const std::optional<bench::Times> cost = runChild(arguments);
    QFile file(out);
    if (!cost || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s failed\n", clip.name, side.name);
        return false;
    }
    side.gif = file.readAll();
    side.costs.push_back(*cost);
    return true;
}

std::vector<Side*> sidesOf(Clip& clip)
{
    std::vector<Side*> sides{&clip.ours, &clip.anchor};
    if (!beforeProgram().isEmpty())
        sides.push_back(&clip.before);
    return sides;
}

// Every side of a clip, the order turned round every other round.
void compare(benchmark::State& state, Clip* clip)
{
    const std::vector<Side*> sides = sidesOf(*clip);
    for (auto _ : state) {
        if (!bench::inTurn(rounds(), int(sides.size()), bench::Order::TurnAbout,
                           [&](int side) { return run(*clip, *sides[size_t(side)]); })) {
            state.SkipWithError("a GIF could not be made");
            return;
        }
    }
}

// ---- Quality ----

// Hands out the reference frames in order: movie frame kFrameStep × i, the marks drawn over it.
class Reference {
public:
    explicit Reference(const QString& movie)
    {
        if (auto reader = MovieReader::open(movie))
            m_reader = std::move(reader.value());
    }

    QImage next()
    {
        if (!m_reader)
            return {};
        auto picture = m_reader->frameAt(double(kFrameStep * m_index++) / kMovieRate);
        if (!picture)
            return {};
        QImage frame = picture.value().convertToFormat(QImage::Format_RGB32);
        QPainter(&frame).drawImage(0, 0, workspace().overlay);
        return frame;
    }

private:
    std::unique_ptr<MovieReader> m_reader;
    int m_index = 0;
};

// The frames `next` hands out (a null picture after the last) set against the reference.
Quality measure(const QString& movie, const std::function<QImage()>& next)
{
    Quality q;
    Reference reference(movie);
    for (QImage frame = next(); !frame.isNull(); frame = next())
        q.add(bench::likeness(frame.convertToFormat(QImage::Format_RGB32), reference.next()));
    q.finish();
    return q;
}

Quality measureGif(const QString& movie, const QByteArray& gif)
{
    GifFrames frames(gif);
    return measure(movie, [&] { return frames.next(); });
}

// The frames FFmpeg's filters hand to its palette, read from its standard output.
Quality measureFfmpegInput(const Clip& clip)
{
    const QString command =
        QStringLiteral("ffmpeg -v error -i '%1' -i '%2' -filter_complex '%3' -fps_mode passthrough "
                       "-pix_fmt bgra -f rawvideo -")
            .arg(clip.movie, workspace().overlayFile, QString::fromLatin1(kInputGraph));
    FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
    if (!pipe)
        return {};
    const Quality q = measure(clip.movie, [&] {
        QImage frame(kWidth, kHeight, QImage::Format_RGB32);
        const size_t bytes = size_t(frame.sizeInBytes());
        return std::fread(frame.bits(), 1, bytes, pipe) == bytes ? frame : QImage();
    });
    pclose(pipe);
    return q;
}

// The frames VideoExporter hands to the GIF encoder, each set against the reference as it comes.
Quality measureOurInput(const Clip& clip)
{
    UserDefaults settings(workspace().dir.filePath(QStringLiteral("defaults.plist")));
    auto video = Video::fromFile(clip.movie, &settings);
    if (!video)
        return {};
    std::optional<VideoExporter::Composition> composition;
    VideoExporter::compositionAndVideoCompositionForVideo(*video.value(),
                                                          Picture::fromPixels(workspace().overlay))
        .subscribe(Observer<VideoExporter::Composition>{
            [&](const VideoExporter::Composition& c) { composition = c; }, {}, {}});
    if (!composition)
        return {};
    Quality q;
    Reference reference(clip.movie);
    VideoExporter::generateFramesFromComposition(*composition)
        .subscribe(
            Observer<QImage>{[&](const QImage& frame) {
                                 q.add(bench::likeness(frame.convertToFormat(QImage::Format_RGB32),
                                                       reference.next()));
                             },
                             {},
                             {}});
    q.finish();
    return q;
}

} // namespace

// One benchmark per clip; each runs every side GIF_BENCH_ROUNDS times, in turn.
BENCHMARK_CAPTURE(compare, screen, &workspace().screen)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(compare, testsrc2, &workspace().testsrc2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

namespace {

void printGoals(const Side& side, const Side& anchor, double sizeGoal)
{
    const bench::Times o = bench::median(side.costs);
    const bench::Times a = bench::median(anchor.costs);
    std::printf("  %s/%s: processor %.3f (goal: at most 0.8)  wall %.3f  size %.3f (goal: at most "
                "%.2f)  PSNR %+.2f dB, SSIM %+.4f (goal: each at least 0)\n",
                side.name, anchor.name, o.processorMs / a.processorMs, o.wallMs / a.wallMs,
                double(side.gif.size()) / double(anchor.gif.size()), sizeGoal,
                side.quality.mean.psnr - anchor.quality.mean.psnr,
                side.quality.mean.ssim - anchor.quality.mean.ssim);
}

void summarizeClip(Clip& clip, double sizeGoal)
{
    std::vector<Side*> sides = sidesOf(clip);
    for (const Side* side : sides)
        if (side->costs.empty())
            return;
    std::printf("\n%s (%zu rounds; medians; %s)\n", clip.name, clip.ours.costs.size(),
                bench::loadText().c_str());
    const Quality ourInput = measureOurInput(clip);
    const Quality ffmpegInput = measureFfmpegInput(clip);
    std::printf("  input vs the reference: ours %d frames, PSNR %.2f dB, SSIM %.5f; ffmpeg's %d "
                "frames, PSNR %.2f dB, SSIM %.5f\n",
                ourInput.frames, ourInput.mean.psnr, ourInput.mean.ssim, ffmpegInput.frames,
                ffmpegInput.mean.psnr, ffmpegInput.mean.ssim);
    for (Side* side : sides) {
        side->quality = measureGif(clip.movie, side->gif);
        const bench::Times c = bench::median(side->costs);
        std::printf("  %-12s  wall %7.3f s  processor %7.3f s  %10lld bytes  %3d frames  PSNR "
                    "%6.2f dB  SSIM %.5f\n",
                    side->name, c.wallMs / 1000, c.processorMs / 1000,
                    static_cast<long long>(side->gif.size()), side->quality.frames,
                    side->quality.mean.psnr, side->quality.mean.ssim);
    }
    printGoals(clip.ours, clip.anchor, sizeGoal);
    if (!clip.before.costs.empty())
        printGoals(clip.before, clip.anchor, sizeGoal);
}

void summarize(const scrivlet::bench::SummaryReporter&)
{
    // Size: the screen recording must come out at most 0.8 of the anchor's, the full-motion clip
    // no larger.
    summarizeClip(workspace().screen, 0.8);
    summarizeClip(workspace().testsrc2, 1.0);
}

[[maybe_unused]] const bool registered =
    scrivlet::bench::setProgram({.prepare = prepare, .summarize = summarize});

} // namespace
