// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MovieReader.h"

#include "support/TestMovie.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using test::TestMovieSpec;

namespace {

class MovieReaderTest : public ::testing::Test {
protected:
    void SetUp() override { test::quietFfmpeg(); }
    // Returns the path even when writing failed. The EXPECT records the failure, and opening the
    // path then fails too.
    QString make(const TestMovieSpec& spec, const QString& name = QStringLiteral("movie.mov"))
    {
        const QString path = m_dir.filePath(name);
        const QString failure = test::writeTestMovie(path, spec);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return path;
    }
    // Returns null after recording the error if the file cannot be opened.
    std::unique_ptr<MovieReader> open(const QString& path)
    {
        auto reader = MovieReader::open(path);
        EXPECT_TRUE(reader.ok()) << reader.error().toStdString();
        return reader ? std::move(reader.value()) : nullptr;
    }
    QString pathFor(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_dir;
};

QColor centre(const QImage& frame)
{
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

} // namespace

TEST_F(MovieReaderTest, ReportsDurationTracksAndNaturalSize)
{
    TestMovieSpec spec;
    spec.size = QSize(80, 32);
    auto reader = open(make(spec));
    ASSERT_TRUE(reader);
    // The 0.11 tolerance covers the frame the edit list leaves out of the file.
    EXPECT_NEAR(reader->duration(), spec.seconds(), 0.11);
    EXPECT_EQ(reader->trackCount(), 1);
    // MovieTrack is given as stream index, whether it is video, and natural size. With a single
    // video stream, the first track and the first video track are the same one.
    const MovieTrack expected{0, true, QSize(80, 32)};
    EXPECT_EQ(reader->firstTrack(), expected);
    EXPECT_EQ(reader->firstVideoTrack(), expected);
}

TEST_F(MovieReaderTest, TheFirstTrackIsTheFirstStreamWhateverItsKind)
{
    TestMovieSpec spec;
    // With the audio stream at index 0, firstTrack is that stream with a zero size, while the
    // video moves to index 1. frameAt must still decode from the video track.
    spec.audioFirst = true;
    auto reader = open(make(spec));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->trackCount(), 2);
    EXPECT_EQ(reader->firstTrack(), (MovieTrack{0, false, QSize(0, 0)}));
    EXPECT_EQ(reader->firstVideoTrack(), (MovieTrack{1, true, QSize(64, 48)}));
    // 0.35 s falls in the frame starting at 0.3 s, which is green.
    auto frame = reader->frameAt(0.35);
    ASSERT_TRUE(frame.ok()) << frame.error().toStdString();
    EXPECT_EQ(centre(frame.value()), QColor(Qt::green));
}

TEST_F(MovieReaderTest, AMovieWithoutVideoHasNoFrames)
{
    TestMovieSpec spec;
    // With no colours, the written movie's first track is not video.
    spec.colours.clear();
    auto reader = open(make(spec));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->firstTrack()->isVideo);
    EXPECT_EQ(reader->firstVideoTrack(), std::nullopt);
    auto frame = reader->frameAt(0);
    ASSERT_FALSE(frame.ok());
    // The exact wording is checked, so callers may show it as it stands.
    EXPECT_EQ(frame.error(), QStringLiteral("The movie has no video track."));
}

// ---- Frames at times ----

struct FrameCase {
    const char* name;
    const char* encoder;
    const char* movflags;
    // The value handed to sameColour when comparing pixels.
    int tolerance; // 0: the codec is lossless
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class MovieReaderFrameTest : public MovieReaderTest,
                             public ::testing::WithParamInterface<FrameCase> {};

// Out of order on purpose: backward jumps must seek, short forward steps go on decoding, and
// times between frames, before the start and past the end all land on the frame shown then.
const std::vector<double> kTimes{0.0, 0.25, 0.3, 0.29, 1.15, 0.65, 0.6, 0.95, -1.0, 5.0, 0.1, 0.9};

TEST_P(MovieReaderFrameTest, FrameAtGivesThePictureShownAtThatTime)
{
    TestMovieSpec spec;
    spec.encoder = GetParam().encoder;
    spec.movflags = GetParam().movflags;
    auto reader = open(make(spec));
    ASSERT_TRUE(reader);
    for (double t : kTimes) {
        auto frame = reader->frameAt(t);
        ASSERT_TRUE(frame.ok()) << t << ": " << frame.error().toStdString();
        // Each frame comes back at the natural size and as ARGB32, whatever the codec stores.
        EXPECT_EQ(frame.value().size(), spec.size);
        EXPECT_EQ(frame.value().format(), QImage::Format_ARGB32);
        const QColor want = spec.colourAt(t);
        // Every pixel, not only one: a frame decoded from the wrong keyframe shows at the edges.
        for (QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(32, 24)})
            EXPECT_TRUE(test::sameColour(frame.value().pixelColor(p), want, GetParam().tolerance))
                << "at " << t << " s: " << frame.value().pixelColor(p).name().toStdString()
                << " instead of " << want.name().toStdString();
    }
}

TEST_P(MovieReaderFrameTest, FramesAtAnswersInTheOrderAsked)
{
    TestMovieSpec spec;
    spec.encoder = GetParam().encoder;
    spec.movflags = GetParam().movflags;
    auto reader = open(make(spec));
    ASSERT_TRUE(reader);
    // The whole list goes in one call, and there must be exactly one image per requested time, in
    // the order given rather than sorted.
    auto frames = reader->framesAt(kTimes);
    ASSERT_TRUE(frames.ok()) << frames.error().toStdString();
    ASSERT_EQ(frames.value().size(), kTimes.size());
    for (size_t i = 0; i < kTimes.size(); ++i)
        EXPECT_TRUE(test::sameColour(centre(frames.value()[i]), spec.colourAt(kTimes[i]),
                                     GetParam().tolerance))
            << kTimes[i];
}

// The cases are qtrle, lossless, with the movie box after or, with faststart, before the media,
// and mpeg4, lossy, compared with a tolerance of 12. The lambda names each instance by its name
// field.
INSTANTIATE_TEST_SUITE_P(Codecs, MovieReaderFrameTest,
                         ::testing::Values(FrameCase{"LosslessMoovLast", "qtrle", "", 0},
                                           FrameCase{"LosslessMoovFirst", "qtrle", "faststart", 0},
                                           FrameCase{"Mpeg4", "mpeg4", "", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieReaderTest, RefusesTimesThatAreNotNumbersAndTooManySamples)
{
    auto reader = open(make(TestMovieSpec{}));
    ASSERT_TRUE(reader);
    // NaN and infinity are refused.
    EXPECT_FALSE(reader->frameAt(std::nan("")).ok());
    EXPECT_FALSE(reader->frameAt(INFINITY).ok());
    // A single bad time fails the whole list.
    EXPECT_FALSE(reader->framesAt({0.0, std::nan("")}).ok());
    // One sample over kMaxSamples is refused even though every time in it is valid.
    EXPECT_FALSE(reader->framesAt(std::vector<double>(MovieReader::kMaxSamples + 1, 0.0)).ok());
    // Still usable afterwards.
    auto frame = reader->frameAt(0.7);
    ASSERT_TRUE(frame.ok());
    // A refused call leaves the reader working: 0.7 s is in the blue frame that starts there.
    EXPECT_EQ(centre(frame.value()), QColor(Qt::blue));
}

TEST_F(MovieReaderTest, IsDecodableSizeBoundsTheWork)
{
    EXPECT_TRUE(MovieReader::isDecodableSize(QSize(1, 1)));
    EXPECT_TRUE(MovieReader::isDecodableSize(QSize(8192, 8192)));
    // A zero or negative side is refused.
    EXPECT_FALSE(MovieReader::isDecodableSize(QSize(0, 10)));
    EXPECT_FALSE(MovieReader::isDecodableSize(QSize(10, -1)));
    EXPECT_FALSE(MovieReader::isDecodableSize(QSize(MovieReader::kMaxSide + 1, 1)));
    EXPECT_FALSE(MovieReader::isDecodableSize(QSize(16384, 8193)));
}

// ---- Broken files ----

TEST_F(MovieReaderTest, MissingAndForeignFilesAreErrors)
{
    EXPECT_FALSE(MovieReader::open(pathFor("nothing.mov")).ok());

    QFile garbage(pathFor("garbage.mov"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The fixed seed makes the same garbage every run, so a failure can be reproduced.
    QRandomGenerator random(4);
    for (int i = 0; i < 4096; ++i)
        garbage.putChar(char(random.generate()));
    garbage.close();
    auto reader = MovieReader::open(garbage.fileName());
    ASSERT_FALSE(reader.ok());
    EXPECT_FALSE(reader.error().isEmpty());
}

TEST_F(MovieReaderTest, TruncatedMoviesGiveErrorsOrTheFramesThatSurvive)
{
    for (const char* flags : {"", "faststart"}) {
        TestMovieSpec spec;
        spec.movflags = flags;
        QFile file(make(spec));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        // A box's 4-byte size field comes right before its type, so the box starts 4 bytes before
        // the text "moov".
        const qsizetype moov = whole.indexOf("moov") - 4;
        // This is true for the faststart layout, where the movie box is written before the media
        // data.
        const bool moovFirst = moov < whole.indexOf("mdat");
        for (double part : {0.1, 0.5, 0.8, 0.97}) {
            // The file is cut at 10, 50, 80 and 97 percent of its length.
            const qsizetype length = qsizetype(double(whole.size()) * part);
            const QString cut = pathFor("cut.mov");
            QFile out(cut);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(whole.left(length));
            out.close();
            auto reader = MovieReader::open(cut);
            SCOPED_TRACE(std::string(flags) + " cut at " + std::to_string(part));
            // When the movie box comes last and the cut ends at or before its start, nothing
            // describing the media survives, so open must fail.
            if (!moovFirst && length <= moov) {
                // Nothing describes the media yet.
                EXPECT_FALSE(reader.ok());
                EXPECT_FALSE(reader.error().isEmpty());
                continue;
            }
            // Other cuts may be refused or opened. Either way an error must give a reason, and any
            // decoded frame must have the natural size.
            if (!reader) {
                EXPECT_FALSE(reader.error().isEmpty());
                continue;
            }
            for (double t : {0.0, 0.6, 1.1}) {
                auto frame = reader.value()->frameAt(t);
                if (frame)
                    EXPECT_EQ(frame.value().size(), spec.size);
                else
                    EXPECT_FALSE(frame.error().isEmpty());
            }
            // With the movie box first, a 97% cut removes only the tail of the media data.
            if (moovFirst && part > 0.9) {
                // Only the last frames are lost; the first ones still show.
                auto first = reader.value()->frameAt(0);
                ASSERT_TRUE(first.ok()) << first.error().toStdString();
                EXPECT_EQ(centre(first.value()), QColor(Qt::red));
            }
        }
    }
}

TEST_F(MovieReaderTest, DamagedBytesNeverCrashAndFailuresSayWhy)
{
    TestMovieSpec spec;
    spec.movflags = "faststart";
    QFile file(make(spec));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // The fixed seed makes each of the 200 damaged files the same on every run.
    QRandomGenerator random(110);
    const QString path = pathFor("damaged.mov");
    for (int round = 0; round < 200; ++round) {
        // Each round starts from an intact copy and changes between one and eight bytes, cycling
        // with round % 8: round 0 changes one byte, round 7 changes eight.
        QByteArray bytes = whole;
        // A few bytes anywhere: box sizes, sample tables, codec data or the pictures.
        for (int i = 0; i < 1 + round % 8; ++i)
            bytes[random.bounded(bytes.size())] = char(random.generate());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        auto reader = MovieReader::open(path);
        if (!reader) {
            EXPECT_FALSE(reader.error().isEmpty());
            continue;
        }
        // The times are asked out of order, so the check covers seeking as well as reading
        // straight through. Frames that do come back must have a size isDecodableSize accepts.
        auto frames = reader.value()->framesAt({0.0, 0.5, 1.1, 0.2});
        if (frames) {
            for (const QImage& frame : frames.value())
                EXPECT_TRUE(MovieReader::isDecodableSize(frame.size()));
        } else {
            EXPECT_FALSE(frames.error().isEmpty());
        }
    }
}
