// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/ExportFolders.h"

#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

constexpr auto kGrace = std::chrono::duration_cast<Clock::Duration>(ExportFolders::gracePeriod);

// An upper-case UUID without braces; the last test keeps an entry named with the lower-case form,
// so only this form counts as a run or folder name there.
QString uuidName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void writeFile(const QString& path, const QByteArray& bytes = "picture")
{
    // An ASSERT here returns only from this helper, so the calling test goes on after a failed
    // open.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Dates the folder and what it holds `age` back, as if it was last written then.
void makeOld(const QString& path, std::chrono::seconds age)
{
    // Dates by the wall clock, not the manual clock. Only the direct entries and the folder itself
    // are dated, and AT_SYMLINK_NOFOLLOW dates a link rather than what it points to outside the
    // base.
    const timespec when{std::time(nullptr) - age.count(), 0};
    const timespec times[2] = {when, when};
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                    QDir::Hidden | QDir::System))
        ::utimensat(AT_FDCWD, QFile::encodeName(path + '/' + name).constData(), times,
                    AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

bool exists(const QString& path)
{
    // QFileInfo::exists follows links, so a link whose target is gone reads as missing; isSymLink
    // still counts it as present.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Each test gets its own private base inside a temporary folder, cleared again in the destructor;
// the tests advance `clock` to bring on the timed removals.
class ExportFoldersTest : public ::testing::Test {
public:
    ExportFoldersTest() { PrivateFolder::setTemporaryBaseForTesting(base()); }
    ~ExportFoldersTest() override { PrivateFolder::setTemporaryBaseForTesting({}); }

protected:
    QString base() const { return m_dir.filePath(QStringLiteral("base")); }
    QString exports() const { return base() + QStringLiteral("/exports"); }
    QString outside(const QString& name) const { return m_dir.filePath(name); }

    // An export folder with its file, as an export leaves it.
    QString make(ExportFolders& folders, const void* owner)
    {
        Error error;
        const auto folder = folders.makeFolder(owner, &error);
        EXPECT_TRUE(folder) << error.description.toStdString();
        // Hands back an empty path on failure, which the caller's emptiness check then catches.
        if (!folder)
            return {};
        writeFile(*folder + QStringLiteral("/Shot.png"));
        return *folder;
    }

    QTemporaryDir m_dir;
    ManualClock clock;
};

} // namespace

TEST_F(ExportFoldersTest, AnOwnersFoldersGoAGracePeriodAfterItWentAndNoSooner)
{
    ExportFolders folders;
    // Used only for their addresses, as two distinct owners.
    const int closed = 0;
    const int open = 0;
    const QString first = make(folders, &closed);
    const QString second = make(folders, &closed);
    const QString kept = make(folders, &open);
    ASSERT_FALSE(first.isEmpty());
    // Private folders of this run, side by side.
    const QString run = QFileInfo(first).path();
    EXPECT_EQ(QFileInfo(run).path(), exports());
    EXPECT_EQ(QFileInfo(second).path(), run);
    EXPECT_EQ(QFileInfo(kept).path(), run);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    // Export folders are private: owner read, write and search only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    folders.ownerWent(&closed);
    // A mail client or a drop target may still be reading.
    clock.advance(kGrace - 1ms);
    EXPECT_TRUE(exists(first));
    EXPECT_TRUE(exists(second));
    clock.advance(1ms);
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(exists(kept + QStringLiteral("/Shot.png"))) << "another owner's export stays";
    EXPECT_TRUE(exists(run)) << "the run goes on";

    // An owner that went twice, or never made anything, changes nothing.
    folders.ownerWent(&closed);
    // `st` never owned a folder, so its going is a no-op.
    folders.ownerWent(&st);
    clock.advance(kGrace * 2);
    EXPECT_TRUE(exists(kept + QStringLiteral("/Shot.png")));
}

TEST_F(ExportFoldersTest, TheFoldersOfEndedRunsGoOnlyWhenTheyAreOldEnough)
{
    const int owner = 0;
    QString old;
    QString young;
    QString run;
    {
        // Destroying an ExportFolders removes nothing, so its folders are left behind like those
        // of a run that ended.
        ExportFolders ended;
        old = make(ended, &owner);
        young = make(ended, &owner);
        run = QFileInfo(old).path();
        // The program ends without its document closing: nothing is removed on the way out.
    }
    EXPECT_TRUE(exists(old));
    // Grace period plus one second old: due at once when the next run looks.
    makeOld(old, std::chrono::duration_cast<std::chrono::seconds>(ExportFolders::gracePeriod) + 1s);
    makeOld(young, 10min);

    // `going` stays alive through the test, standing for a run still in progress.
    ExportFolders going;
    const QString live = make(going, &owner);
    ExportFolders next;
    // Only a fresh instance's sweep looks at the folders the ended run left.
    next.removeStale();
    EXPECT_FALSE(exists(old)) << "handed out more than the grace period ago";
    EXPECT_TRUE(exists(young + QStringLiteral("/Shot.png")));
    EXPECT_TRUE(exists(live + QStringLiteral("/Shot.png"))) << "a run that goes on is left alone";

    // The young one goes when it comes of age, and the ended run's folder with it.
    clock.advance(kGrace - 10min - 2s);
    EXPECT_TRUE(exists(young));
    clock.advance(4s);
    EXPECT_FALSE(exists(young));
    // Once its last folder goes, the emptied run folder goes too.
    EXPECT_FALSE(exists(run));
    EXPECT_TRUE(exists(live + QStringLiteral("/Shot.png")));
}

TEST_F(ExportFoldersTest, OnlyOurOwnFoldersAreRemovedAndNoLinkIsFollowed)
{
    // Twice the grace period, so age alone never keeps any entry below.
    const auto age =
        std::chrono::duration_cast<std::chrono::seconds>(ExportFolders::gracePeriod) * 2;
    ASSERT_TRUE(PrivateFolder::ensure(exports()));
    // What must survive, outside the base.
    ASSERT_TRUE(QDir().mkpath(outside(QStringLiteral("precious/inner"))));
    writeFile(outside(QStringLiteral("precious/file")));
    writeFile(outside(QStringLiteral("precious/inner/file")));
    const QString precious = outside(QStringLiteral("precious"));

    // An ended run holding its own old folder and hostile neighbours.
    const QString run = exports() + '/' + uuidName();
    const QString folder = run + '/' + uuidName();
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/Shot.png"));
    ASSERT_TRUE(QFile::link(precious, folder + QStringLiteral("/link to a folder")));
    ASSERT_TRUE(QFile::link(outside(QStringLiteral("precious/file")),
                            folder + QStringLiteral("/link to a file")));
    // A link given a folder's UUID name; removal must not treat it as a folder or follow it.
    const QString linkedFolder = run + '/' + uuidName();
    ASSERT_TRUE(QFile::link(precious, linkedFolder));
    const QString otherName = run + QStringLiteral("/not ours");
    ASSERT_TRUE(QDir().mkpath(otherName));
    makeOld(folder, age);
    makeOld(otherName, age);

    // Each entry sits right under exports/ and must survive: a link, a file, a different name, or
    // the wrong case.
    const struct {
        const char* what;
        QString path;
        bool kept;
    } entries[] = {
        {"a link named as a run", exports() + '/' + uuidName(), true},
        {"a file named as a run", exports() + '/' + uuidName(), true},
        {"a folder of another name", exports() + QStringLiteral("/instance"), true},
        {"a lower-case run name", exports() + '/' + uuidName().toLower(), true},
    };
    ASSERT_TRUE(QFile::link(precious, entries[0].path));
    writeFile(entries[1].path);
    ASSERT_TRUE(QDir().mkpath(entries[2].path));
    ASSERT_TRUE(QDir().mkpath(entries[3].path));
    for (const auto& entry : entries)
        makeOld(entry.path, age);

    ExportFolders next;
    next.removeStale();
    // After the sweep, advancing twice the grace period lets any removal it scheduled run as well.
    clock.advance(kGrace * 2);

    EXPECT_FALSE(exists(folder)) << "the run's own old folder goes, its links with it";
    EXPECT_TRUE(exists(linkedFolder)) << "a link named as a folder is not ours";
    EXPECT_TRUE(exists(otherName));
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(exists(entry.path), entry.kept);
    }
    // The link targets outside the base and their contents stay intact.
    EXPECT_TRUE(exists(outside(QStringLiteral("precious/file"))));
    EXPECT_TRUE(exists(outside(QStringLiteral("precious/inner/file"))));
}
