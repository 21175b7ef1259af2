// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {

namespace {

// Empty unless a test set it; while empty, temporaryBase picks the runtime folder or the temp
// folder.
QString g_baseForTesting;

// Every failure here uses code 1 in this domain, with the text as the only reason; it returns
// false so callers can return its result directly.
bool fail(Error* error, const QString& text)
{
    if (error)
        *error = Error{PrivateFolder::errorDomain, 1, text};
    return false;
}

// One folder level: made 0700 when missing, else proved to be ours and closed to others.
bool ensureOne(const QByteArray& native, const QString& path, Error* error)
{
    // mkdir makes the folder only when nothing is there; an existing entry fails with EEXIST, and
    // only then is that entry inspected.
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return fail(error, QStringLiteral("Could not create the folder %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat rather than stat, so a symbolic link at the path is seen as a link and refused by the
    // folder check below.
    if (::lstat(native.constData(), &st) != 0)
        return fail(error, QStringLiteral("Could not look at the folder %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::getuid())
        return fail(error, QStringLiteral("The folder %1 belongs to another user").arg(path));
    // Any group or other bit, as in 0755, is cleared by setting 0700; a folder already at 0700 is
    // left untouched.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("Could not make the folder %1 private: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

} // namespace

bool PrivateFolder::ensure(const QString& path, Error* error)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Parents that exist are left as they are (the home folder, /run/user/<uid>); only the
    // folders made here, and the last one, are held to the private rule.
    QStringList missing;
    QString at = clean;
    // Walks up while the path is absent, prepending each level; for /a/b/c with only /a present,
    // missing becomes [/a/b, /a/b/c]; the root stops the walk.
    while (!QFileInfo::exists(at) && at != QStringLiteral("/")) {
        missing.prepend(at);
        at = QFileInfo(at).path();
    }
    // The whole path exists, so only its last folder is checked.
    if (missing.isEmpty())
        return ensureOne(QFile::encodeName(clean), clean, error);
    // Parents first, so each mkdir finds its parent; the first failure stops the loop and leaves
    // the folders made so far.
    for (const QString& folder : missing) {
        if (!ensureOne(QFile::encodeName(folder), folder, error))
            return false;
    }
    return true;
}

std::optional<QString> PrivateFolder::temporaryBase(Error* error)
{
    QString base = g_baseForTesting;
    if (base.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // The runtime variable is used only when it names an existing folder.
        if (!runtime.isEmpty() && QFileInfo(QFile::decodeName(runtime)).isDir())
            base = QFile::decodeName(runtime) + QStringLiteral("/scrivlet");
        else
            base = QDir::tempPath() + QStringLiteral("/scrivlet-%1").arg(::getuid());
    }
    // Runs on every call, so ownership and mode are checked again each time, not only when the
    // base is first made.
    if (!ensure(base, error))
        return std::nullopt;
    return base;
}

std::optional<QString> PrivateFolder::makeUniqueTemporaryFolder(Error* error)
{
    const auto base = temporaryBase(error);
    if (!base)
        return std::nullopt;
    const QString folder =
        *base + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A fresh name: anything already there is not ours to reuse.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        fail(error, QStringLiteral("Could not create the folder %1: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    return folder;
}

void PrivateFolder::setTemporaryBaseForTesting(const QString& path)
{
    g_baseForTesting = path;
}

} // namespace scrivlet
