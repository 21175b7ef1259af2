// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingJourney.h"

#include "../platform/DesktopTestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>

#include <cmath>
#include <cstdlib>

namespace scrivlet::e2e {

namespace {

// The recording shortcut as the program sets it up on a first start.
const QString kRecordShortcut = QStringLiteral("ctrl+shift+8");

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

void RecordingJourney::TearDown()
{
    m_pattern.reset();
    JourneyTest::TearDown();
}

int RecordingJourney::visibleWindowCount()
{
    return int(run(QStringLiteral("xdotool"),
                   {"search", "--onlyvisible", "--pid", QString::number(app.pid())})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
}

Desktop::Window RecordingJourney::recordPattern(int ms)
{
    app.start();
    if (!app.isRunning())
        return 0;
    // The shortcuts are taken before the tray icon is made.
    if (!test::waitUntil([&] { return desktop.hostsTrayIconOf(app.pid()); }, kWaitMs)) {
        ADD_FAILURE() << "the program's tray icon did not come";
        return 0;
    }
    m_pattern = std::make_unique<ChangingPattern>(kPictureColor, kArea.topLeft() + kStripInArea);
    m_pattern->show();
    // A window not painted yet is black, and reads as a count of 0: the pattern is shown once
    // its own colour is on the screen too.
    const QPoint outside(kArea.right() + 100, kArea.bottom() + 100);
    const auto colorAt = [&](QPoint p) { return desktop.grab(QRect(p, QSize(1, 1))).pixel(0, 0); };
    const bool patternShown = test::waitUntil(
        [&] {
            return colorAt(outside) == kPictureColor.rgb() &&
                   ChangingPattern::countIn(desktop.grab(kArea), kStripInArea) >= 0;
        },
        kWaitMs);
    if (!patternShown) {
        ADD_FAILURE() << "the changing pattern did not show";
        return 0;
    }

    const int windowsBefore = visibleWindowCount();
    desktop.key({kRecordShortcut});
    if (!test::waitUntil([&] { return visibleWindowCount() > windowsBefore; }, kWaitMs)) {
        ADD_FAILURE() << "the recording shortcut did not show the area selection";
        return 0;
    }
    // The selection shows the screen as it was, under a veil (no compositor here, so the
    // program shows a picture of it).
    const auto veiled = [](QRgb c) {
        const auto channel = [](int v) { return int(std::lround(v * 0.6)); };
        return QColor(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c))).rgb();
    };
    QRgb shownOutside = 0;
    const bool veilShown = test::waitUntil(
        [&] {
            shownOutside = colorAt(outside);
            const QRgb expected = veiled(kPictureColor.rgb());
            return std::abs(qRed(shownOutside) - qRed(expected)) <= 2 &&
                   std::abs(qGreen(shownOutside) - qGreen(expected)) <= 2 &&
                   std::abs(qBlue(shownOutside) - qBlue(expected)) <= 2;
        },
        kWaitMs);
    step(QStringLiteral("the recording shortcut shows the area selection"));
    EXPECT_TRUE(veilShown) << "the area selection does not show the screen under its veil: "
                           << std::hex << shownOutside;
    desktop.drag(kArea.topLeft(), kArea.bottomRight() + QPoint(1, 1));
    // The veil leaves the dragged area clear, to its far corner.
    const QPoint nearFarCorner = kArea.bottomRight() - QPoint(10, 10);
    EXPECT_TRUE(
        test::waitUntil([&] { return colorAt(nearFarCorner) == kPictureColor.rgb(); }, kWaitMs))
        << "the selection does not reach the dragged area's far corner";
    step(QStringLiteral("dragged the area"));

    // The same shortcut starts the recording of the area chosen, and then stops it.
    desktop.key({kRecordShortcut});
    const auto movieBegun = [&] {
        QDirIterator files(app.path(QStringLiteral("runtime")), {QStringLiteral("*.mov")},
                           QDir::Files, QDirIterator::Subdirectories);
        m_movie = files.hasNext() ? files.next() : QString();
        return !m_movie.isEmpty();
    };
    if (!test::waitUntil(movieBegun, kWaitMs)) {
        ADD_FAILURE() << "the recording did not begin";
        return 0;
    }
    QElapsedTimer recording;
    recording.start();
    step(QStringLiteral("recording"));
    // The length of the recording is what the journey asks for: this waits for time itself.
    test::waitUntil([&] { return recording.elapsed() >= ms; }, ms + kWaitMs);
    desktop.key({kRecordShortcut});

    // The editor comes once the movie is whole. It comes under the pattern, which goes then.
    const Desktop::Window editor = desktop.waitForWindow(app.pid(), QString(), kWaitMs);
    m_pattern->hide();
    if (!editor) {
        ADD_FAILURE() << "the recording did not open in the editor";
        return 0;
    }
    desktop.activate(editor);
    return editor;
}

double RecordingJourney::movieSeconds(const QString& file)
{
    return run(QStringLiteral("ffprobe"),
               {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file})
        .trimmed()
        .toDouble();
}

int RecordingJourney::distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

bool RecordingJourney::isBackground(QRgb color)
{
    constexpr int kLossy = 40;
    return distance(color, kPictureColor.rgb()) <= kLossy;
}

QRect RecordingJourney::movieArea(const QImage& look)
{
    // The strip and the marks cover less than half of any row or column of the movie.
    const int minimumRow = kArea.width() / 3;
    const int minimumColumn = kArea.height() / 3;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < look.height(); ++y) {
        int count = 0;
        for (int x = 0; x < look.width(); ++x)
            count += isBackground(look.pixel(x, y)) ? 1 : 0;
        if (count >= minimumRow) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0)
        return {};
    int left = -1;
    int right = -1;
    for (int x = 0; x < look.width(); ++x) {
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            count += isBackground(look.pixel(x, y)) ? 1 : 0;
        if (count >= minimumColumn) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    if (left < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint RecordingJourney::onMovie(Desktop::Window window, QPointF fraction)
{
    parkPointer(window);
    const QRect area = movieArea(desktop.grabWindow(window));
    EXPECT_FALSE(area.isEmpty()) << "the window shows no movie";
    return desktop.geometry(window).topLeft() + area.topLeft() +
           QPoint(qRound(fraction.x() * area.width()), qRound(fraction.y() * area.height()));
}

int RecordingJourney::countShown(const QImage& look)
{
    const QRect area = movieArea(look);
    return area.isEmpty() ? -1 : ChangingPattern::countIn(look, area.topLeft() + kStripInArea);
}

void RecordingJourney::saveThroughDialog(Desktop::Window owner, const QString& file)
{
    const Desktop::Window dialog = waitForAlert(owner);
    ASSERT_TRUE(dialog) << "no save dialog came";
    settledLook(dialog);
    step(QStringLiteral("the save dialog"));
    // The name field has the keyboard; a whole path there names the folder too.
    desktop.key({QStringLiteral("ctrl+a")});
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), file});
    step(QStringLiteral("typed the file's path"));
    desktop.key({QStringLiteral("Return")});
    EXPECT_TRUE(test::waitUntil([&] { return !desktop.isShown(dialog); }, kWaitMs))
        << "the save dialog stayed";
}

std::vector<QImage> RecordingJourney::waitForGifFrames(const QString& file)
{
    const auto whole = [&] {
        QFile gif(file);
        if (!gif.open(QIODevice::ReadOnly) || gif.size() < 14)
            return false;
        // A GIF ends with its trailer.
        return gif.seek(gif.size() - 1) && gif.read(1) == QByteArray(1, '\x3b');
    };
    std::vector<QImage> frames;
    if (!test::waitUntil(whole, kWaitMs)) {
        ADD_FAILURE() << "no whole GIF was written at " << file.toStdString();
        return frames;
    }
    QImageReader reader(file, "gif");
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
    return frames;
}

} // namespace scrivlet::e2e
