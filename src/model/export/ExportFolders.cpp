// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/ExportFolders.h"

#include "platform/base/concurrency/Clock.h"
#include "platform/base/files/PrivateFolder.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Our folders hold one file each; the bound keeps a deep tree made by someone else from running
// the stack down (it is left where it is).
constexpr int kMaxDepth = 4;

bool fail(Error* error, const QString& text)
{
    if (error)
        *error =
            Error{PrivateFolder::errorDomain, 1,
                  QStringLiteral("%1: %2").arg(text, QString::fromLocal8Bit(std::strerror(errno)))};
    return false;
}

QByteArray newName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// Runs and export folders are named by newName(); nothing else in the folder is ours to remove.
bool isOurName(const QByteArray& name)
{
    const QUuid id = QUuid::fromString(QLatin1String(name));
    return !id.isNull() && id.toString(QUuid::WithoutBraces).toUpper().toLatin1() == name;
}

// The names in the folder open as `fd`, which stays open.
std::vector<QByteArray> namesIn(int fd)
{
    std::vector<QByteArray> names;
    const int own = ::dup(fd);
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool isFolderOfOurs(int parent, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Removes the folder `name` in `parent` and what it holds, never following a link: a link is
// removed, not what it points to.
bool removeTree(int parent, const QByteArray& name, int depth)
{
    const int fd = ::openat(parent, name.constData(), kOpenFolder);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = true;
    for (const QByteArray& entry : namesIn(fd)) {
        struct stat st {};
        if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            removed = depth > 0 && removeTree(fd, entry, depth - 1) && removed;
        else if (::unlinkat(fd, entry.constData(), 0) != 0 && errno != ENOENT)
            removed = false;
    }
    ::close(fd);
    return removed && (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Seconds since the folder or anything in it last changed.
std::chrono::seconds ageOf(int parent, const QByteArray& name)
{
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    time_t newest = st.st_mtime;
    const int fd = ::openat(parent, name.constData(), kOpenFolder);
    if (fd >= 0) {
        for (const QByteArray& entry : namesIn(fd)) {
            if (::fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                newest = std::max(newest, st.st_mtime);
        }
        ::close(fd);
    }
    return std::chrono::seconds(std::max<time_t>(0, std::time(nullptr) - newest));
}

} // namespace

// One run's folder, held open (and locked, while the run goes on or while this run clears it
// away) as long as a folder in it waits to be removed.
struct ExportFolders::Run {
    QString base;
    QString path;
    QByteArray name;
    // The exports folder, and the run's folder in it.
    int parentFd = -1;
    int fd = -1;
    // A run that ended: its folder goes with its last export folder.
    bool ended = false;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run()
    {
        if (fd >= 0)
            ::close(fd);
        if (parentFd >= 0)
            ::close(parentFd);
    }
};

ExportFolders& ExportFolders::shared()
{
    // Never destroyed: documents held until the very end still hand their folders in.
    static auto* folders = new ExportFolders;
    return *folders;
}

ExportFolders::ExportFolders() = default;
ExportFolders::~ExportFolders() = default;

std::shared_ptr<ExportFolders::Run> ExportFolders::currentRun(Error* error)
{
    const auto base = PrivateFolder::temporaryBase(error);
    if (!base)
        return nullptr;
    if (m_run && m_run->base == *base)
        return m_run;
    const QString exports = *base + QStringLiteral("/exports");
    if (!PrivateFolder::ensure(exports, error))
        return nullptr;
    auto run = std::make_shared<Run>();
    run->base = *base;
    run->name = newName();
    run->path = exports + QLatin1Char('/') + QLatin1String(run->name);
    run->parentFd = ::open(QFile::encodeName(exports).constData(), kOpenFolder);
    if (run->parentFd < 0 || ::mkdirat(run->parentFd, run->name.constData(), 0700) != 0) {
        fail(error, QStringLiteral("Could not create the folder %1").arg(run->path));
        return nullptr;
    }
    run->fd = ::openat(run->parentFd, run->name.constData(), kOpenFolder);
    // Held until the program ends; a child started later does not inherit it (O_CLOEXEC).
    if (run->fd < 0 || ::flock(run->fd, LOCK_EX | LOCK_NB) != 0) {
        fail(error, QStringLiteral("Could not claim the folder %1").arg(run->path));
        return nullptr;
    }
    m_run = run;
    return m_run;
}

std::optional<QString> ExportFolders::makeFolder(const void* owner, Error* error)
{
    const auto run = currentRun(error);
    if (!run)
        return std::nullopt;
    const QByteArray name = newName();
    if (::mkdirat(run->fd, name.constData(), 0700) != 0) {
        fail(error, QStringLiteral("Could not create the folder %1/%2")
                        .arg(run->path, QLatin1String(name)));
        return std::nullopt;
    }
    m_folders[owner].push_back({run, name});
    return run->path + QLatin1Char('/') + QLatin1String(name);
}

void ExportFolders::ownerWent(const void* owner)
{
    const auto found = m_folders.find(owner);
    if (found == m_folders.end())
        return;
    std::vector<Folder> folders = std::move(found->second);
    m_folders.erase(found);
    removeLater(std::move(folders), gracePeriod);
}

void ExportFolders::removeLater(std::vector<Folder> folders, std::chrono::milliseconds delay)
{
    Clock::shared().callLater(delay, &m_context, [folders = std::move(folders)] {
        for (const Folder& folder : folders) {
            removeTree(folder.run->fd, folder.name, kMaxDepth);
            // Fails while other folders of the run wait their turn.
            if (folder.run->ended)
                ::unlinkat(folder.run->parentFd, folder.run->name.constData(), AT_REMOVEDIR);
        }
    });
}

void ExportFolders::removeStale()
{
    const auto base = PrivateFolder::temporaryBase();
    if (!base)
        return;
    const QString exports = *base + QStringLiteral("/exports");
    const int exportsFd = ::open(QFile::encodeName(exports).constData(), kOpenFolder);
    if (exportsFd < 0)
        return;
    struct stat st {};
    // Only a private folder of ours, as PrivateFolder makes it.
    if (::fstat(exportsFd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        for (const QByteArray& name : namesIn(exportsFd)) {
            if (isOurName(name) && isFolderOfOurs(exportsFd, name))
                removeStaleRun(exportsFd, name);
        }
    }
    ::close(exportsFd);
}

void ExportFolders::removeStaleRun(int exportsFd, const QByteArray& name)
{
    auto run = std::make_shared<Run>();
    run->fd = ::openat(exportsFd, name.constData(), kOpenFolder);
    // A run still going holds its lock (this run's own too: a lock is per open descriptor).
    if (run->fd < 0 || ::flock(run->fd, LOCK_EX | LOCK_NB) != 0)
        return;
    run->parentFd = ::dup(exportsFd);
    run->name = name;
    run->ended = true;
    bool waiting = false;
    for (const QByteArray& folder : namesIn(run->fd)) {
        if (!isOurName(folder) || !isFolderOfOurs(run->fd, folder))
            continue;
        const auto age = ageOf(run->fd, folder);
        if (age >= gracePeriod) {
            removeTree(run->fd, folder, kMaxDepth);
        } else {
            removeLater({{run, folder}}, gracePeriod - age);
            waiting = true;
        }
    }
    if (!waiting)
        ::unlinkat(exportsFd, name.constData(), AT_REMOVEDIR);
}

} // namespace scrivlet
