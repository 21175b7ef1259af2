// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/BoundedFileReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {

namespace {

// Reads grow by at least this much once the reported size has been read.
constexpr qint64 kGrowth = qint64(64) * 1024;

std::nullopt_t fail(Error* error, BoundedFileReader::Code code, const QString& reason)
{
    if (error)
        *error = Error{BoundedFileReader::errorDomain, code, reason};
    return std::nullopt;
}

bool refuse(Error* error, BoundedFileReader::Code code, const QString& reason)
{
    fail(error, code, reason);
    return false;
}

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Nothing at the path, or a file where a folder on the way should be: nothing to read either way.
bool isMissing(int number)
{
    return number == ENOENT || number == ENOTDIR;
}

// "16 MiB" rather than "16777216 bytes" wherever the bound is a round number.
QString describeBytes(qint64 bytes)
{
    struct Unit {
        qint64 size;
        const char* name;
    };
    for (const Unit unit : {Unit{1LL << 30, "GiB"}, Unit{1LL << 20, "MiB"}, Unit{1LL << 10, "KiB"}})
        if (bytes >= unit.size && bytes % unit.size == 0)
            return QStringLiteral("%1 %2").arg(bytes / unit.size).arg(QLatin1String(unit.name));
    return QStringLiteral("%1 bytes").arg(bytes);
}

std::nullopt_t tooLarge(Error* error, qint64 maxBytes)
{
    return fail(error, BoundedFileReader::TooLarge,
                QStringLiteral("it is larger than %1").arg(describeBytes(maxBytes)));
}

// The type as the path shows it, before anything is opened: a device is better never opened
// at all (opening some has effects). The opened descriptor is checked again in any case.
bool lookBeforeOpening(const QByteArray& native, BoundedFileReader::Links links, Error* error)
{
    struct stat st {};
    const bool follow = links == BoundedFileReader::Links::Follow;
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0) {
        const int number = errno;
        if (isMissing(number))
            return refuse(error, BoundedFileReader::Missing, QStringLiteral("it does not exist"));
        return refuse(error, BoundedFileReader::CannotOpen,
                      QStringLiteral("it cannot be opened (%1)").arg(systemReason(number)));
    }
    if (S_ISLNK(st.st_mode))
        return refuse(error, BoundedFileReader::NotRegularFile,
                      QStringLiteral("it is a symbolic link"));
    if (!S_ISREG(st.st_mode))
        return refuse(error, BoundedFileReader::NotRegularFile,
                      QStringLiteral("it is not a regular file"));
    return true;
}

// Reads to the end, one byte past `maxBytes` at most: enough to know the file is too large.
std::optional<QByteArray> readToEnd(int fd, qint64 reportedSize, qint64 maxBytes, Error* error)
{
    const qint64 cap = maxBytes + 1;
    QByteArray bytes;
    // The reported size is only a first guess at the buffer; one more byte sees the end at once.
    bytes.resize(qsizetype(std::clamp<qint64>(reportedSize + 1, 1, cap)));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= cap)
                break;
            bytes.resize(qsizetype(std::min(cap, filled + std::max(filled, kGrowth))));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(error, BoundedFileReader::CannotRead,
                        QStringLiteral("it cannot be read (%1)").arg(systemReason(errno)));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return tooLarge(error, maxBytes);
    bytes.resize(qsizetype(filled));
    return bytes;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> BoundedFileReader::read(const QString& path, qint64 maxBytes, Links links,
                                                  Error* error)
{
    Q_ASSERT(maxBytes >= 0);
    const QByteArray native = QFile::encodeName(path);
    if (!lookBeforeOpening(native, links, error))
        return std::nullopt;

    // Without O_NONBLOCK, a FIFO put in the file's place since the look above would hold the
    // open until a writer came.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    int fd = -1;
    do {
        fd = ::open(native.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int number = errno;
        if (isMissing(number))
            return fail(error, Missing, QStringLiteral("it does not exist"));
        if (number == ELOOP && links == Links::Refuse)
            return fail(error, NotRegularFile, QStringLiteral("it is a symbolic link"));
        return fail(error, CannotOpen,
                    QStringLiteral("it cannot be opened (%1)").arg(systemReason(number)));
    }
    const Descriptor file(fd);

    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return fail(error, CannotRead,
                    QStringLiteral("it cannot be read (%1)").arg(systemReason(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(error, NotRegularFile, QStringLiteral("it is not a regular file"));
    // A file already past the bound is refused unread (a sparse file can claim terabytes).
    if (st.st_size > maxBytes)
        return tooLarge(error, maxBytes);
    // Reading a regular file waits on the disk as it should; non-blocking was for the open.
    if (const int status = ::fcntl(file.get(), F_GETFL); status >= 0)
        ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK);
    return readToEnd(file.get(), qint64(st.st_size), maxBytes, error);
}

} // namespace scrivlet
