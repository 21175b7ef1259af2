// SPDX-License-Identifier: GPL-3.0-or-later
// How well Scrivlet keeps up while it records the screen: a 1280 × 720 area of a real X screen
// that shows a moving pattern, recorded for 5 seconds (the recording's own stop ends it).
//
// Prints the frames captured (the capture tasks run, and the frames in the movie) beside the
// frames expected at the capture rate of 30 a second, the average and the worst time one frame
// took on the recording's serial queue (capture, conversion and encoding), and the processor
// time the recording used: this process's processor time while it recorded, less what the same
// 5 seconds of the pattern alone cost. Goal: no frame dropped, and under one core.
//
// Needs an X server:
//   tests/support/desktop-session.sh build/bench/record
#include "Timing.h"
#include "platform/formats/media/MovieModule.h"
#include "platform/formats/media/RecordingSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

namespace bench = scrivlet::bench;
using scrivlet::RecordingSession;

constexpr int kSeconds = 5;
constexpr int kFramesPerSecond = 30;
const QRect kArea(0, 0, 1280, 720);

// A full-screen window whose picture, bands of colour and a grid, slides by a few pixels at
// every step of 1/60 s: every recorded frame differs from the one before.
class MovingPattern : public QWidget {
public:
    MovingPattern()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          m_tile(512, 512, QImage::Format_RGB32)
    {
        for (int y = 0; y < m_tile.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_tile.scanLine(y));
            for (int x = 0; x < m_tile.width(); ++x)
                line[x] = (x % 64 == 0 || y % 64 == 0) ? qRgb(255, 255, 255)
                                                       : qRgb(x / 2, y / 2, (x + y) / 4);
        }
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        connect(&m_steps, &QTimer::timeout, this, [this] {
            m_offset = (m_offset + 7) % m_tile.width();
            update();
        });
        m_steps.start(1000 / 60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(m_tile), QPoint(m_offset, m_offset / 2));
    }

private:
    QImage m_tile;
    QTimer m_steps;
    int m_offset = 0;
};

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The frames in the movie's first video stream, as ffprobe counts them; -1 when unknown.
int framesIn(const QString& movie)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                 "stream=nb_read_packets", "-of", "csv=p=0", movie});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const int frames = probe.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? frames : -1;
}

// The processor time of each thread of this process, by thread id: name and milliseconds.
std::map<QString, std::pair<QString, double>> threadTimes()
{
    std::map<QString, std::pair<QString, double>> times;
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString& id :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        times[id] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                     (fields[11].toDouble() + fields[12].toDouble()) * tick};
    }
    return times;
}

QByteArray load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

} // namespace

int main(int argc, char** argv)
{
    scrivlet::MovieModule::setLocation(QStringLiteral(SCRIVLET_MOVIE_MODULE));
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "record: needs an X server (tests/support/desktop-session.sh)\n");
        return 2;
    }
    QTemporaryDir folder;
    MovingPattern pattern;
    pattern.show();
    runFor(500);

    std::printf("record: a %dx%d area of a moving pattern for %d s at %d fps; load average "
                "before: %s\n",
                kArea.width(), kArea.height(), kSeconds, kFramesPerSecond, load().constData());

    // The pattern alone, for as long as the recording will take.
    const double patternStart = bench::processMs();
    runFor(kSeconds * 1000);
    const double patternMs = bench::processMs() - patternStart;

    std::mutex lock;
    std::vector<double> frameMs;
    std::vector<double> queueMs;
    std::optional<std::optional<QString>> result;
    QEventLoop recording;
    // The recorder's own session: the capture and the movie on its serial queue.
    RecordingSession::Settings settings;
    settings.open = [](const scrivlet::ScreenCaptureArea& area) {
        return scrivlet::MovieModule::openScreenCapture(area);
    };
    settings.maximumDuration = std::chrono::seconds(kSeconds);
    settings.frameTimed = [&](RecordingSession::Clock::duration time) {
        const std::lock_guard<std::mutex> hold(lock);
        frameMs.push_back(std::chrono::duration<double, std::milli>(time).count());
        // Called on the queue's thread: its processor time from the first frame on.
        queueMs.push_back(bench::threadMs());
    };
    settings.ended = [&](std::optional<QString> movie) {
        QMetaObject::invokeMethod(
            &recording,
            [&, movie] {
                result = movie;
                recording.quit();
            },
            Qt::QueuedConnection);
    };
    const auto session = RecordingSession::make(std::move(settings));
    scrivlet::ScreenCaptureArea area;
    area.display = qEnvironmentVariable("DISPLAY");
    area.pixels = kArea;
    area.framesPerSecond = kFramesPerSecond;

    const QString path = folder.filePath(QStringLiteral("bench.mov"));
    // The threads' times just before the recording's end: the encoder's threads end with it.
    const auto before = threadTimes();
    std::map<QString, std::pair<QString, double>> nearEnd;
    QTimer::singleShot(kSeconds * 1000 - 100, [&nearEnd] { nearEnd = threadTimes(); });
    const bench::Times times = bench::timed([&] {
        session->begin(area, path, {kArea.width(), kArea.height(), kArea.width(), kArea.height()});
        QTimer::singleShot((kSeconds + 30) * 1000, &recording, &QEventLoop::quit);
        recording.exec();
    });
    if (!result || !*result) {
        std::fprintf(stderr, "record: the recording did not finish\n");
        return 1;
    }

    const std::lock_guard<std::mutex> hold(lock);
    const int expected = kSeconds * kFramesPerSecond;
    double total = 0;
    for (double ms : frameMs)
        total += ms;
    const double average = frameMs.empty() ? 0 : total / double(frameMs.size());
    const double worst = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
    // The first frame also starts the encoder and the movie.
    const double worstLater =
        frameMs.size() < 2 ? 0 : *std::max_element(frameMs.begin() + 1, frameMs.end());
    const double budget = 1000.0 / kFramesPerSecond;
    const auto over =
        std::count_if(frameMs.begin(), frameMs.end(), [budget](double ms) { return ms > budget; });
    const double recordingMs = times.processorMs - patternMs;
    std::printf("  frames:     %zu captured, %d in the movie, %d expected\n", frameMs.size(),
                framesIn(**result), expected);
    std::printf("  per frame:  %.2f ms average, %.2f ms worst (%.2f ms after the first) on the "
                "serial queue; %lld over the %.1f ms interval\n",
                average, worst, worstLater, static_cast<long long>(over), budget);
    std::printf("  processor:  %.0f ms in %.0f ms of wall time, %.2f cores (pattern alone: %.0f "
                "ms, taken off)\n",
                recordingMs, times.wallMs, recordingMs / times.wallMs, patternMs);
    if (queueMs.size() > 1)
        std::printf("  of which the serial queue's thread: %.0f ms from the first frame to the "
                    "last\n",
                    queueMs.back() - queueMs.front());
    std::map<QString, double> byName;
    for (const auto& [id, time] : nearEnd) {
        const auto was = before.find(id);
        // The main thread's id is the process's.
        // Threads that were given no name of their own (the queue's, the encoder's) carry the
        // program's.
        QString name = time.first;
        if (id == QString::number(getpid()))
            name = QStringLiteral("main");
        else if (name == QCoreApplication::applicationName().left(15))
            name = QStringLiteral("queue and encoder");
        byName[name] += time.second - (was == before.end() ? 0 : was->second.second);
    }
    std::printf("  by thread, in the first %d.9 s:", kSeconds - 1);
    for (const auto& [name, ms] : byName)
        if (ms > 0)
            std::printf(" %s %.0f ms;", qPrintable(name), ms);
    std::printf("\n  load average after: %s\n", load().constData());
    return 0;
}
