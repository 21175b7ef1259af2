// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scrivlet;

namespace {

constexpr qint64 kKiB = 1024;

// Sizes on both sides of Qt's 16 KiB write buffer: a small write is only flushed at the end.
const qint64 kSizes[] = {1, 100, 64 * kKiB, 1024 * kKiB};

QByteArray contents(const QString& path)
{
    QFile file(path);
    // The "(unreadable)" marker ensures that a failed read never matches the expected bytes, even
    // when those are empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeText(const char* path, const QByteArray& text)
{
    // There is no O_CREAT or O_TRUNC, so only an existing file such as a /proc entry is written. A
    // single write() must take the whole text.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Gives this (single-threaded) process mounts of its own, as root or through a user namespace.
bool enterPrivateMounts()
{
    if (::geteuid() != 0) {
        // Without root, a new user namespace maps the current uid and gid to root inside it, which
        // allows a mount namespace. The kernel requires setgroups to be denied before an
        // unprivileged process writes gid_map.
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray gid = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + uid + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Making all mounts private keeps the tmpfs mounted later from propagating back to the
    // parent's namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// What writing over `old` on a file system with `room` bytes left gave.
struct FullDiskOutcome {
    // prepared stays false when any setup step fails, and the test then skips.
    bool prepared = false;
    bool written = false;
    QString reason;
    QByteArray after;
};

// Runs in a child with mounts of its own, so the small file system goes with it.
FullDiskOutcome writeOnAFullDisk(const QString& folder, const QByteArray& old, qint64 size,
                                 qint64 room)
{
    int channel[2];
    // The pipe carries the child's report back to the parent.
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray mountPoint = QFile::encodeName(folder);
        const QString path = folder + QStringLiteral("/draft");
        // A 256 KiB tmpfs is mounted over the folder, for the child only.
        if (!enterPrivateMounts() ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(2);
        QFile oldFile(path);
        // The old content is written first, so afterwards the test can check that it survived.
        if (!oldFile.open(QIODevice::WriteOnly) || oldFile.write(old) != old.size())
            ::_exit(2);
        oldFile.close();
        // Every block taken, then `room` given back.
        QFile filler(folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            ::_exit(2);
        const QByteArray block(4 * kKiB, 'f');
        // Each 4 KiB block is written until the file system refuses. Unbuffered makes every write
        // reach the file system at once.
        while (filler.write(block) > 0) {
        }
        // Shrinking the filler frees room bytes, and the std::max clamps the new size at zero.
        if (!filler.resize(std::max<qint64>(0, filler.size() - room)))
            ::_exit(2);
        filler.close();
        QString reason;
        const bool written = writeFileAtomically(path, QByteArray(size, 'n'), &reason,
                                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The report is a flag byte ('1' or '0'), then the reason, a NUL, and the file's contents
        // after the write. An example is "0The disk is full.\0the draft before".
        const QByteArray report =
            QByteArray(written ? "1" : "0") + reason.toUtf8() + '\0' + contents(path);
        ::_exit(::write(channel[1], report.constData(), size_t(report.size())) == report.size()
                    ? 0
                    : 2);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    // Reading stops at end of file, which comes once the child exits and its end of the pipe is
    // closed.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any failed setup in the child exits with 2 and turns into a default outcome with prepared
    // false.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.isEmpty())
        return {};
    const qsizetype end = report.indexOf('\0');
    // The reason lies between the flag byte and the NUL. With the NUL at 18, mid(1, 17) gives the
    // 17 characters of "The disk is full.".
    return {true, report.startsWith('1'), QString::fromUtf8(report.mid(1, end - 1)),
            report.mid(end + 1)};
}

} // namespace

TEST(AtomicFileTest, AFullDiskIsSaidToBeFullAndLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old("the draft before");
    const struct {
        qint64 size;
        qint64 room;
    } cases[] = {
        // Not a byte fits: the small ones fail only in the last flush.
        {1, 0},
        {100, 0},
        {64 * kKiB, 0},
        {1024 * kKiB, 0},
        // Part of it fits, and only the rest hears of the full disk.
        {64 * kKiB, 32 * kKiB},
        {1024 * kKiB, 32 * kKiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.room << " free");
        const FullDiskOutcome o = writeOnAFullDisk(dir.path(), old, c.size, c.room);
        // Skipping covers hosts where neither root nor a user namespace can mount the tmpfs.
        if (!o.prepared)
            GTEST_SKIP() << "no small file system can be mounted here";
        EXPECT_FALSE(o.written) << "a write that did not fit is reported as done";
        EXPECT_EQ(o.reason.toStdString(), "The disk is full.");
        EXPECT_EQ(o.after, old);
    }
    // The draft and the filler lived only on the child's tmpfs, so the parent's folder must be
    // empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "the full disk was not the child's own";
}

TEST(AtomicFileTest, EveryWriteToADeviceWithNoRoomSaysTheDiskIsFull)
{
    // /dev/full fails every write with ENOSPC, as a full file system does.
    for (const qint64 size : kSizes) {
        SCOPED_TRACE(size);
        QFile full(QStringLiteral("/dev/full"));
        // Unbuffered makes every write reach the device at once.
        ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QString reason;
        EXPECT_FALSE(writeAll(full, QByteArray(size, 'n'), &reason));
        EXPECT_EQ(reason.toStdString(), "The disk is full.");
    }
}

TEST(AtomicFileTest, AWriteThatFitsReplacesTheFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("draft"));
    for (const qint64 size : kSizes) {
        SCOPED_TRACE(size);
        // The fill letter changes with the size, for example 'b' for 1 and 'w' for 100. Each round
        // therefore replaces the previous content with different bytes.
        const QByteArray bytes(size, char('a' + size % 26));
        QString reason;
        ASSERT_TRUE(writeFileAtomically(path, bytes, &reason,
                                        QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            << reason.toStdString();
        EXPECT_EQ(contents(path), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission bits are compared with the owner read and write that were requested.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    QString reason;
    // When the folder does not exist, the write must fail with a non-empty reason. Here the
    // default permissions are used.
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("missing/draft")), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
}
