// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MovieModule.h"
#include "platform/formats/media/MovieReader.h"

#include "support/TestMovie.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Points the loader elsewhere for one test and back to the module the build made afterwards.
class MovieModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before any movie is written, so the test output stays free of library chatter.
        test::quietFfmpeg();
        ASSERT_FALSE(m_built.isEmpty()) << "the tests name the module the build made";
        m_movie = m_dir.filePath(QStringLiteral("movie.mov"));
        // Writes a movie with the default spec into the temporary folder; each test opens it.
        const QString failure = test::writeTestMovie(m_movie, test::TestMovieSpec{});
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // Restores the module the build made even when a test fails midway, so later tests do not
    // inherit a broken location.
    void TearDown() override { MovieModule::setLocation(m_built); }

    // Member initialisers run before SetUp and before any test moves the location, so this holds
    // the module the build made.
    QString m_built = MovieModule::location();
    QTemporaryDir m_dir;
    QString m_movie;
};

} // namespace

TEST_F(MovieModuleTest, AModuleThatCannotServeMakesReadingAMovieFailWithAReason)
{
    // 4096 bytes of 'x' under the module's own file name: it exists but cannot be loaded as a
    // library.
    const QString garbage = m_dir.filePath(MovieModule::fileName());
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // A real shared library, loadable, that is not a movie module.
    const QString foreign =
        QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFile::exists(foreign));

    const struct {
        const char* name;
        QString location;
        QString reason;
    } cases[] = {
        {"missing", m_dir.filePath(QStringLiteral("gone/scrivlet-movie.so")),
         QStringLiteral("does not exist")},
        {"not a library", garbage, garbage},
        {"another library", foreign, QStringLiteral("is not a movie module")},
        {"another version", QStringLiteral(SCRIVLET_STALE_MOVIE_MODULE),
         QStringLiteral("is of version %1, this program needs version %2")
             .arg(MovieModuleEntry::kVersion + 1)
             .arg(MovieModuleEntry::kVersion)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The location changes between cases with no restart, so each open must try loading again
        // and not reuse an earlier outcome.
        MovieModule::setLocation(c.location);
        auto reader = MovieReader::open(m_movie);
        ASSERT_FALSE(reader.ok());
        EXPECT_TRUE(reader.error().startsWith(QStringLiteral("Movies cannot be read: the movie "
                                                             "module could not be loaded")))
            << reader.error().toStdString();
        EXPECT_TRUE(reader.error().contains(c.reason)) << reader.error().toStdString();
    }
    // A missing movie is still reported as such, without the module.
    auto missing = MovieReader::open(m_dir.filePath(QStringLiteral("nothing.mov")));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QStringLiteral("does not exist")));
}

TEST_F(MovieModuleTest, AFailedLoadIsTriedAgainOnceTheModuleIsThere)
{
    // Points at a file that does not exist yet, so this first open must fail.
    MovieModule::setLocation(m_dir.filePath(MovieModule::fileName()));
    ASSERT_FALSE(MovieReader::open(m_movie).ok());

    // Once the module is copied into place, the next open must succeed, which shows the earlier
    // failure was not remembered.
    ASSERT_TRUE(QFile::copy(m_built, m_dir.filePath(MovieModule::fileName())));
    auto reader = MovieReader::open(m_movie);
    ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
    auto frame = reader.value()->frameAt(0);
    ASSERT_TRUE(frame.ok()) << frame.error().toStdString();
    // Expects pure red at (32, 24) of the first frame, as the default test movie is drawn.
    EXPECT_EQ(frame.value().pixelColor(32, 24), QColor(Qt::red));
}

TEST_F(MovieModuleTest, TheProgramLooksBesideItselfThenInTheInstalledLibraryFolder)
{
    // Exactly two places, in order: the program's own folder, then a path ending in a scrivlet
    // folder.
    const QStringList candidates = MovieModule::candidates();
    ASSERT_EQ(candidates.size(), 2);
    const QDir folder(QCoreApplication::applicationDirPath());
    EXPECT_EQ(candidates[0], folder.filePath(MovieModule::fileName()));
    EXPECT_TRUE(candidates[1].endsWith(QStringLiteral("/scrivlet/") + MovieModule::fileName()))
        << candidates[1].toStdString();
    // The module the build made carries the same file name the loader looks for.
    EXPECT_EQ(QFileInfo(m_built).fileName(), MovieModule::fileName());
}
