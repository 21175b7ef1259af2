// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scrivlet;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    // lstat keeps links from being followed, so a link's own mode would be reported. Only the
    // permission bits are returned.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

class PrivateFolderTest : public ::testing::Test {
protected:
    // Clearing the override after each test leaves later tests with the default base.
    void TearDown() override { PrivateFolder::setTemporaryBaseForTesting({}); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrivateFolderTest, MakesEveryMissingLevelPrivate)
{
    // None of the three levels exists beforehand.
    const QString path = dir.filePath("a/b/c");
    Error error;
    ASSERT_TRUE(PrivateFolder::ensure(path, &error)) << error.description.toStdString();
    // Every level that was created must be 0700, not just the last one.
    for (const char* level : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(dir.filePath(level)), 0700u) << level;
}

TEST_F(PrivateFolderTest, ClosesAnOpenFolderOfOurs)
{
    const QString path = dir.filePath("open");
    // mkdir's mode is reduced by the umask, so the chmod makes the folder truly 0777 before
    // ensure() runs.
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0777), 0);
    ::chmod(QFile::encodeName(path).constData(), 0777);
    ASSERT_TRUE(PrivateFolder::ensure(path));
    EXPECT_EQ(modeOf(path), 0700u);
}

TEST_F(PrivateFolderTest, RefusesWhatIsNotARealFolder)
{
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkdir(dir.filePath("target")));
    // A link planted where the folder should be could lead our files anywhere.
    ASSERT_TRUE(QFile::link(dir.filePath("target"), dir.filePath("link")));

    // Both a plain file and a link to a real folder must be refused, with the error naming the
    // path.
    for (const char* name : {"file", "link"}) {
        Error error;
        EXPECT_FALSE(PrivateFolder::ensure(dir.filePath(name), &error)) << name;
        EXPECT_EQ(error.domain, PrivateFolder::errorDomain);
        EXPECT_TRUE(error.description.contains(dir.filePath(name)))
            << error.description.toStdString();
    }
}

TEST_F(PrivateFolderTest, EveryTemporaryFolderIsNewAndPrivate)
{
    // The base does not exist yet, so the first call is expected to create it as 0700.
    PrivateFolder::setTemporaryBaseForTesting(dir.filePath("base"));
    const auto first = PrivateFolder::makeUniqueTemporaryFolder();
    const auto second = PrivateFolder::makeUniqueTemporaryFolder();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QString& folder : {*first, *second}) {
        // Each folder is created directly inside the base.
        EXPECT_EQ(QFileInfo(folder).path(), dir.filePath("base"));
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    EXPECT_EQ(modeOf(dir.filePath("base")), 0700u);
}

TEST_F(PrivateFolderTest, ABaseThatCannotBeMadeIsReported)
{
    QFile file(dir.filePath("blocker"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A base under a regular file cannot be created.
    PrivateFolder::setTemporaryBaseForTesting(dir.filePath("blocker/base"));
    Error error;
    EXPECT_FALSE(PrivateFolder::makeUniqueTemporaryFolder(&error));
    EXPECT_FALSE(error.description.isEmpty());
}

TEST_F(PrivateFolderTest, TheDefaultBaseIsInTheSessionRuntimeFolder)
{
    const auto base = PrivateFolder::temporaryBase();
    ASSERT_TRUE(base);
    // The default base is expected at $XDG_RUNTIME_DIR/scrivlet, existing as 0700 once
    // temporaryBase() returns.
    EXPECT_EQ(*base, qEnvironmentVariable("XDG_RUNTIME_DIR") + "/scrivlet");
    EXPECT_EQ(modeOf(*base), 0700u);
}
