// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/BoundedFileReader.h"

#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/wait.h>

using namespace scrivlet;
using namespace std::chrono_literals;
using Links = BoundedFileReader::Links;

namespace {

// A read that blocked on the fifo or ran on forever through /dev/zero would overrun this limit.
constexpr auto kQuickly = 10s;

// An ASSERT in a void helper returns only from the helper, so the test checks HasFatalFailure
// after calling make.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct ReadCase {
    const char* what;
    // Makes what is read in `folder`, and gives its path.
    std::function<QString(const QString& folder)> make;
    Links links;
    qint64 maxBytes;
    // The bytes read, or the code and the reason given.
    std::optional<QByteArray> bytes;
    BoundedFileReader::Code code;
    const char* reason;
};

QString normalFile(const QString& folder)
{
    writeFile(folder + "/normal", "sixteen bytes...");
    return folder + "/normal";
}

QString fifo(const QString& folder)
{
    test::makeFifo(folder + "/fifo");
    return folder + "/fifo";
}

QString linkTo(const QString& folder, const QString& target)
{
    test::makeLink(target, folder + "/link");
    return folder + "/link";
}

QString sixteenBytesOver(const QString& folder)
{
    writeFile(folder + "/seventeen", "seventeen bytes..");
    return folder + "/seventeen";
}

QString sparse(const QString& folder)
{
    // 4LL << 30 gives a 4 GiB apparent size, far past the 512 MiB bound.
    test::makeSparseFile(folder + "/sparse", 4LL << 30);
    return folder + "/sparse";
}

constexpr qint64 kMiB = 1 << 20;
// The code of a successful case is never compared, so this value only fills the field.
constexpr auto ok = BoundedFileReader::Code(0);

// Each row gives a maker for the path, the link policy, the bound, and either the expected bytes
// or the expected code and reason. The two 16-byte rows show that the bound is inclusive: 16 bytes
// pass with a bound of 16, while 17 are refused. With Refuse, any link is refused as a link before
// its target is looked at, even when the target is missing.
const ReadCase kCases[] = {
    {"NormalFile", normalFile, Links::Refuse, kMiB, "sixteen bytes...", ok, ""},
    {"ExactlyAtTheBound", normalFile, Links::Refuse, 16, "sixteen bytes...", ok, ""},
    {"EmptyFile",
     [](const QString& folder) {
         writeFile(folder + "/empty", {});
         return folder + "/empty";
     },
     Links::Refuse, kMiB, QByteArray(), ok, ""},
    {"LinkToANormalFileFollowed",
     [](const QString& folder) { return linkTo(folder, normalFile(folder)); }, Links::Follow, kMiB,
     "sixteen bytes...", ok, ""},
    {"LinkToANormalFileRefused",
     [](const QString& folder) { return linkTo(folder, normalFile(folder)); }, Links::Refuse, kMiB,
     std::nullopt, BoundedFileReader::NotRegularFile, "it is a symbolic link"},
    {"OneBytePastTheBound", sixteenBytesOver, Links::Refuse, 16, std::nullopt,
     BoundedFileReader::TooLarge, "it is larger than 16 bytes"},
    // Refused from its size: reading it would take four gigabytes of zeros.
    {"SparseFilePastTheBound", sparse, Links::Refuse, 512 * kMiB, std::nullopt,
     BoundedFileReader::TooLarge, "it is larger than 512 MiB"},
    {"Fifo", fifo, Links::Follow, kMiB, std::nullopt, BoundedFileReader::NotRegularFile,
     "it is not a regular file"},
    {"LinkToAFifoFollowed", [](const QString& folder) { return linkTo(folder, fifo(folder)); },
     Links::Follow, kMiB, std::nullopt, BoundedFileReader::NotRegularFile,
     "it is not a regular file"},
    {"LinkToAFifoRefused", [](const QString& folder) { return linkTo(folder, fifo(folder)); },
     Links::Refuse, kMiB, std::nullopt, BoundedFileReader::NotRegularFile, "it is a symbolic link"},
    // Its size reads 0 and it never ends.
    {"DevZero", [](const QString&) { return QStringLiteral("/dev/zero"); }, Links::Follow, kMiB,
     std::nullopt, BoundedFileReader::NotRegularFile, "it is not a regular file"},
    {"LinkToDevZeroFollowed", [](const QString& folder) { return linkTo(folder, "/dev/zero"); },
     Links::Follow, kMiB, std::nullopt, BoundedFileReader::NotRegularFile,
     "it is not a regular file"},
    {"LinkToDevZeroRefused", [](const QString& folder) { return linkTo(folder, "/dev/zero"); },
     Links::Refuse, kMiB, std::nullopt, BoundedFileReader::NotRegularFile, "it is a symbolic link"},
    {"Folder",
     [](const QString& folder) {
         QDir(folder).mkdir("folder");
         return folder + "/folder";
     },
     Links::Follow, kMiB, std::nullopt, BoundedFileReader::NotRegularFile,
     "it is not a regular file"},
    {"Missing", [](const QString& folder) { return folder + "/missing"; }, Links::Follow, kMiB,
     std::nullopt, BoundedFileReader::Missing, "it does not exist"},
    {"DanglingLinkFollowed",
     [](const QString& folder) { return linkTo(folder, folder + "/missing"); }, Links::Follow, kMiB,
     std::nullopt, BoundedFileReader::Missing, "it does not exist"},
    {"DanglingLinkRefused",
     [](const QString& folder) { return linkTo(folder, folder + "/missing"); }, Links::Refuse, kMiB,
     std::nullopt, BoundedFileReader::NotRegularFile, "it is a symbolic link"},
    {"BelowAFile", [](const QString& folder) { return normalFile(folder) + "/below"; },
     Links::Follow, kMiB, std::nullopt, BoundedFileReader::Missing, "it does not exist"},
};

class BoundedFileReaderTest : public ::testing::TestWithParam<ReadCase> {
protected:
    // Each parameter gets a fresh temporary folder, so the fixed names the makers use cannot
    // collide.
    QTemporaryDir m_dir;
};

} // namespace

TEST_P(BoundedFileReaderTest, ReadsOnlyRegularFilesWithinTheBoundAndSaysWhy)
{
    const ReadCase& c = GetParam();
    // The path is made inside this case's own folder.
    const QString path = c.make(m_dir.path());
    ASSERT_FALSE(HasFatalFailure());
    Error error;
    // The read runs under test::answerWithin with the time limit. The answer reports whether the
    // read came back in time and, if so, what it returned.
    const auto answer = test::answerWithin(kQuickly, {m_dir.filePath("fifo")}, [&] {
        return BoundedFileReader::read(path, c.maxBytes, c.links, &error);
    });
    EXPECT_TRUE(answer.inTime) << "the read must not wait or go on for ever";
    // A successful case compares the bytes and ignores the error fields.
    if (c.bytes) {
        ASSERT_TRUE(answer.value) << error.description.toStdString();
        EXPECT_EQ(*answer.value, *c.bytes);
        return;
    }
    // A refusal must return no bytes and fill in the domain, the code and the reason.
    ASSERT_FALSE(answer.value);
    EXPECT_EQ(error.domain, BoundedFileReader::errorDomain);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.description, QString::fromUtf8(c.reason));
}

INSTANTIATE_TEST_SUITE_P(Files, BoundedFileReaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BoundedFileReader, TheBoundHoldsOnTheBytesReadNotOnTheSizeReported)
{
    // A regular file whose size reads 0 while it holds well over a hundred bytes.
    const QString maps = QStringLiteral("/proc/self/maps");
    // These asserts confirm the premise: a regular file whose reported size is 0.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(maps).constData(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(st.st_size, 0);

    Error error;
    // 100 bytes are passed while reading, so the refusal must come from the bytes actually read.
    EXPECT_FALSE(BoundedFileReader::read(maps, 100, Links::Follow, &error));
    EXPECT_EQ(error.code, BoundedFileReader::TooLarge);
    EXPECT_EQ(error.description, QStringLiteral("it is larger than 100 bytes"));

    // 16 MiB is enough for the whole file. The final newline shows that the read was not cut
    // short.
    const auto whole = BoundedFileReader::read(maps, 16 * kMiB, Links::Follow, &error);
    ASSERT_TRUE(whole) << error.description.toStdString();
    EXPECT_GT(whole->size(), 100);
    EXPECT_TRUE(whole->endsWith('\n'));
}

TEST(BoundedFileReader, AFileWeMayNotReadIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("closed");
    writeFile(path, "secret");
    // The empty permission set removes every permission bit.
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    // The expected reason embeds the system's text for EACCES.
    const QString expected = QStringLiteral("it cannot be opened (%1)")
                                 .arg(QString::fromLocal8Bit(std::strerror(EACCES)));
    // Without root, the mode alone is enough to block the read.
    if (::geteuid() != 0) {
        Error error;
        EXPECT_FALSE(BoundedFileReader::read(path, kMiB, Links::Follow, &error));
        EXPECT_EQ(error.code, BoundedFileReader::CannotOpen);
        EXPECT_EQ(error.description, expected);
        return;
    }
    // Root reads whatever the mode says, so the read is made by another user, in a child that
    // gives up root first. The folder lets it reach the file, not read it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ExeOther));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 65534 is the nobody user. The group is set first, while the process can still change it.
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        Error error;
        const auto bytes = BoundedFileReader::read(path, kMiB, Links::Follow, &error);
        // The exit codes are 2 when the switch of user failed, 3 when the file was read, 1 when
        // the reason was wrong, and 0 when the reason was as expected.
        if (bytes)
            ::_exit(3);
        ::_exit(error.code == BoundedFileReader::CannotOpen && error.description == expected ? 0
                                                                                             : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the child could not become another user";
    EXPECT_NE(WEXITSTATUS(status), 3) << "a file closed to its reader was read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the refusal does not give the expected reason";
}
