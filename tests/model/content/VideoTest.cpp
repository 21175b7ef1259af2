// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/Video.h"

#include "model/ModelConstants.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/PixelDensityMetadata.h"
#include "platform/formats/plist/PropertyList.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"
#include "support/TestMovie.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace scrivlet;
using test::TestMovieSpec;

namespace {

// Movies of 64 × 48 pixels; a density item says the screen had half as many points.
const PixelDensity kHalf{32, 24, 64, 48};

// Public, so the case tables below can make their movies through it.
class VideoTest : public ::testing::Test {
public:
    // Runs before every test that uses this fixture, including the parameterised suites derived
    // from it.
    void SetUp() override { test::quietFfmpeg(); }

    QString makeMovie(const TestMovieSpec& spec = {},
                      std::optional<PixelDensity> density = std::nullopt)
    {
        // A counter numbers the files, so one test can make several movies in the same directory.
        const QString path = m_dir.filePath(QStringLiteral("movie%1.mov").arg(m_movies++));
        const QString failure = test::writeTestMovie(path, spec);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (density) {
            // The density item is written into the finished file, after the movie itself.
            EXPECT_TRUE(PixelDensityMetadata::write(path, *density).ok());
        }
        return path;
    }
    std::unique_ptr<Video> open(const QString& path)
    {
        // The Video reads the test's own defaults file rather than the program's settings.
        auto video = Video::fromFile(path, &m_settings);
        EXPECT_TRUE(video.ok()) << video.error().toStdString();
        // Returns null after recording the failure, so callers check the pointer before using it.
        return video ? std::move(video.value()) : nullptr;
    }
    void setAutoScalingDisabled(bool disabled)
    {
        m_settings.setValue(keys::disableAutoScaling, disabled);
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the directory exists when the defaults path is built and is
    // destroyed only after the defaults.
    UserDefaults m_settings{m_dir.filePath(QStringLiteral("defaults.plist"))};
    int m_movies = 0;
};

} // namespace

TEST_F(VideoTest, TakesTheFirstTrackAndItsPixelSize)
{
    auto video = open(makeMovie());
    ASSERT_TRUE(video);
    // The first track is a video track of 64 × 48 pixels.
    EXPECT_EQ(video->track(), (MovieTrack{0, true, QSize(64, 48)}));
    EXPECT_EQ(video->pixelSize(), Size(64, 48));
    ASSERT_TRUE(video->asset());
    auto frame = video->asset()->frameAt(0.4);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame.value().pixelColor(0, 0), QColor(Qt::green));
}

// ---- Display size ----

struct DisplayCase {
    const char* name;
    std::optional<PixelDensity> density;
    bool autoScalingDisabled;
    Size expected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives the parameterised cases the fixture's movie and settings helpers.
class VideoDisplaySizeTest : public VideoTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(VideoDisplaySizeTest, FollowsTheTrackItemUnlessAutoScalingIsOff)
{
    setAutoScalingDisabled(GetParam().autoScalingDisabled);
    auto video = open(makeMovie({}, GetParam().density));
    ASSERT_TRUE(video);
    // With auto-scaling on, the item's points win even when they exceed the pixels (128 × 96).
    // With it off, the pixel size is used.
    EXPECT_EQ(video->displaySize(), GetParam().expected);
    EXPECT_EQ(video->pixelSize(), Size(64, 48));
    // An unset crop covers the whole display size.
    EXPECT_EQ(video->cropRect(), Rect(Point(0, 0), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoDisplaySizeTest,
    ::testing::Values(DisplayCase{"NoItem", std::nullopt, false, Size(64, 48)},
                      DisplayCase{"Item", kHalf, false, Size(32, 24)},
                      DisplayCase{"ItemLargerThanPixels", PixelDensity{128, 96, 64, 48}, false,
                                  Size(128, 96)},
                      DisplayCase{"ItemButAutoScalingOff", kHalf, true, Size(64, 48)},
                      DisplayCase{"NoItemAutoScalingOff", std::nullopt, true, Size(64, 48)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, OnlyTheTrackLevelItemCounts)
{
    const QString path = makeMovie();
    ASSERT_TRUE(PixelDensityMetadata::write(path, kHalf).ok());
    // Take the item out of the track again by renaming its key there (the first occurrence).
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype key = bytes.indexOf(PixelDensityMetadata::kKey);
    // The item exists twice, once in the track and once at movie level; the first occurrence is
    // the track's.
    ASSERT_LT(key, bytes.lastIndexOf(PixelDensityMetadata::kKey));
    bytes[key] = 'x';
    file.seek(0);
    file.write(bytes);
    file.close();
    // The movie-level item is still readable, yet the Video below ignores it.
    ASSERT_EQ(PixelDensityMetadata::read(path, PixelDensityMetadata::Level::Movie).value(), kHalf);

    auto video = open(path);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->pixelDensity(), std::nullopt);
    EXPECT_EQ(video->displaySize(), Size(64, 48));
}

TEST_F(VideoTest, DisplaySizeIsWorkedOutOnEveryRead)
{
    auto video = open(makeMovie({}, kHalf));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->displaySize(), Size(32, 24));
    setAutoScalingDisabled(true);
    // Changing the setting after opening changes the result, so the display size is not kept from
    // when the movie was opened.
    EXPECT_EQ(video->displaySize(), Size(64, 48));
    EXPECT_EQ(video->cropRect(), Rect(0, 0, 64, 48));
    // Removing the key counts as auto-scaling on.
    m_settings.remove(keys::disableAutoScaling);
    EXPECT_EQ(video->displaySize(), Size(32, 24));
}

TEST_F(VideoTest, ReadsTheProgramSettingsWhenGivenNone)
{
    // No settings are passed, so the Video falls back to UserDefaults::standard().
    auto made = Video::fromFile(makeMovie({}, kHalf));
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    const Video& video = *made.value();
    UserDefaults& standard = UserDefaults::standard();
    const test::SettingsGuard guard{keys::disableAutoScaling};
    EXPECT_EQ(video.displaySize(), Size(32, 24));
    standard.setValue(keys::disableAutoScaling, true);
    EXPECT_EQ(video.displaySize(), Size(64, 48));
    standard.remove(keys::disableAutoScaling);
    EXPECT_EQ(video.displaySize(), Size(32, 24));
}

// ---- Crop rectangle ----

TEST_F(VideoTest, OnlyTheZeroRectangleStandsForTheWholeFrame)
{
    auto video = open(makeMovie({}, kHalf));
    ASSERT_TRUE(video);
    // kHalf gives 32 × 24 points, and the zero crop expands to that.
    EXPECT_EQ(video->cropRect(), Rect(0, 0, 32, 24));

    // Empty, partial and negative-origin rectangles, and even one equal to the whole frame, are
    // all returned just as they were stored.
    for (const Rect& stored : {Rect(4, 2, 20, 10), Rect(5, 5, 0, 0), Rect(0, 0, 0, 7),
                               Rect(0, 0, 32, 24), Rect(-3, 0, 10, 10)}) {
        video->setCropRect(stored);
        EXPECT_EQ(video->cropRect(), stored);
    }
    video->setCropRect(Rect());
    EXPECT_EQ(video->cropRect(), Rect(0, 0, 32, 24));
}

// ---- Movies that cannot be sized ----

struct RefusedCase {
    const char* name;
    // Given the fixture, so a case can make its movie with makeMovie or m_dir.
    std::function<QString(VideoTest&)> make;
    const char* message; // a part of the error
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoRefusedTest : public VideoTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(VideoRefusedTest, IsAnErrorInsteadOfAZeroSize)
{
    const QString path = GetParam().make(*this);
    auto video = Video::fromFile(path, &m_settings);
    ASSERT_FALSE(video.ok());
    EXPECT_TRUE(video.error().contains(QString::fromLatin1(GetParam().message)))
        << video.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoRefusedTest,
    ::testing::Values(
        RefusedCase{"NoVideoTrack",
                    [](VideoTest& t) {
                        TestMovieSpec spec;
                        // With no colours the first track is not a video track.
                        spec.colours.clear();
                        return t.makeMovie(spec);
                    },
                    "not a video track"},
        RefusedCase{"VideoOnlySecond",
                    [](VideoTest& t) {
                        TestMovieSpec spec;
                        // A video track in second place is still refused, because only the first
                        // track is looked at.
                        spec.audioFirst = true;
                        return t.makeMovie(spec);
                    },
                    "not a video track"},
        RefusedCase{"ItemWithoutItsKeys",
                    [](VideoTest& t) {
                        const QString path = t.makeMovie();
                        // Only the pixel sizes are present, so the error names the first missing
                        // point key.
                        const auto value =
                            PropertyList::writeBinary({{"widthPixels", 64}, {"heightPixels", 48}});
                        EXPECT_TRUE(PixelDensityMetadata::writeItem(path, *value).ok());
                        return path;
                    },
                    "widthPoints"},
        RefusedCase{"ItemWithZeroPoints",
                    [](VideoTest& t) {
                        // Zero points are refused with the same message as missing ones.
                        return t.makeMovie({}, PixelDensity{0, 0, 64, 48});
                    },
                    "widthPoints"},
        RefusedCase{"NotAMovie",
                    [](VideoTest& t) {
                        const QString path = t.m_dir.filePath(QStringLiteral("text.mov"));
                        QFile file(path);
                        file.open(QIODevice::WriteOnly);
                        // The file exists but holds no movie data.
                        file.write("a shopping list, not a movie");
                        return path;
                    },
                    "not a movie"},
        RefusedCase{"Missing",
                    [](VideoTest& t) { return t.m_dir.filePath(QStringLiteral("gone.mov")); },
                    "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, AReaderWithoutAMovieIsRefused)
{
    // A null reader gives an error result with a message.
    auto video = Video::fromReader(nullptr, &m_settings);
    ASSERT_FALSE(video.ok());
    EXPECT_FALSE(video.error().isEmpty());
}
