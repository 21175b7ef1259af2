// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MovieModule.h"

#include "platform/base/core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("scrivlet.media");

struct Loader {
    QMutex mutex;
    QString location;
    const MovieModuleEntry* entry = nullptr;
};

Loader& loader()
{
    static Loader instance;
    return instance;
}

// The folder of the running executable, symbolic links resolved, with or without an application
// object.
QString executableFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Loads one candidate; nullptr and the reason when it does not serve.
const MovieModuleEntry* loadFrom(const QString& file, QString& reason)
{
    // Never unloaded: movies opened through it hold its code until the program ends.
    QLibrary library(file);
    if (!library.load()) {
        reason = library.errorString();
        return nullptr;
    }
    const auto entryPoint =
        reinterpret_cast<MovieModuleEntry::Entry>(library.resolve(MovieModuleEntry::kSymbol));
    const MovieModuleEntry* entry = entryPoint ? entryPoint() : nullptr;
    if (entry && entry->open && entry->version != MovieModuleEntry::kVersion)
        reason = QStringLiteral("%1 is of version %2, this program needs version %3")
                     .arg(file)
                     .arg(entry->version)
                     .arg(MovieModuleEntry::kVersion);
    // The fields after `open` are read only once the version says they are there.
    else if (!entry || !entry->open || !entry->openFrameSequence)
        reason = QStringLiteral("%1 is not a movie module").arg(file);
    else
        return entry;
    // Nothing was made through a library that does not serve, so it can go again.
    library.unload();
    return nullptr;
}

} // namespace

QString MovieModule::fileName()
{
    return QStringLiteral(SCRIVLET_MOVIE_MODULE_NAME);
}

QStringList MovieModule::candidates()
{
    const QDir folder(executableFolder());
    return {folder.filePath(fileName()),
            QDir::cleanPath(folder.filePath(QStringLiteral(SCRIVLET_MOVIE_MODULE_FROM_BINDIR) +
                                            QLatin1Char('/') + fileName()))};
}

void MovieModule::setLocation(const QString& file)
{
    Loader& l = loader();
    const QMutexLocker lock(&l.mutex);
    l.location = file;
    l.entry = nullptr;
}

QString MovieModule::location()
{
    Loader& l = loader();
    const QMutexLocker lock(&l.mutex);
    return l.location;
}

namespace {

// The loaded module's entry, loading it first if needed; nullptr and the reason when it cannot.
const MovieModuleEntry* loadedEntry(QString& why)
{
    Loader& l = loader();
    const QMutexLocker lock(&l.mutex);
    if (l.entry)
        return l.entry;
    const QStringList files =
        l.location.isEmpty() ? MovieModule::candidates() : QStringList{l.location};
    QStringList reasons;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file)) {
            reasons << QStringLiteral("%1 does not exist").arg(file);
            continue;
        }
        QString reason;
        l.entry = loadFrom(file, reason);
        if (l.entry)
            return l.entry;
        reasons << reason;
    }
    why = reasons.join(QStringLiteral("; "));
    Log::warning(kCategory, QStringLiteral("The movie module could not be loaded: %1").arg(why));
    return nullptr;
}

} // namespace

// The loaded module's entry, loading it first if needed.
MediaResult<const MovieModuleEntry*> MovieModule::entry()
{
    using Result = MediaResult<const MovieModuleEntry*>;
    QString why;
    if (const MovieModuleEntry* loaded = loadedEntry(why))
        return Result::success(loaded);
    return Result::failure(
        QStringLiteral("Movies cannot be read: the movie module could not be loaded (%1).")
            .arg(why));
}

MediaResult<std::unique_ptr<MovieSource>> MovieModule::open(const QString& path)
{
    auto loaded = entry();
    if (!loaded)
        return loaded.forward<std::unique_ptr<MovieSource>>();
    return loaded.value()->open(path);
}

MediaResult<std::unique_ptr<MovieFrameSequence>> MovieModule::openFrameSequence(const QString& path)
{
    auto loaded = entry();
    if (!loaded)
        return loaded.forward<std::unique_ptr<MovieFrameSequence>>();
    return loaded.value()->openFrameSequence(path);
}

MediaResult<std::unique_ptr<ScreenCapture>>
MovieModule::openScreenCapture(const ScreenCaptureArea& area)
{
    using Result = MediaResult<std::unique_ptr<ScreenCapture>>;
    QString why;
    const MovieModuleEntry* loaded = loadedEntry(why);
    if (!loaded)
        return Result::failure(
            QStringLiteral("The screen cannot be recorded: the movie module could not be loaded "
                           "(%1).")
                .arg(why));
    const auto open = area.screenCast ? loaded->openScreenCastCapture : loaded->openScreenCapture;
    if (!open)
        return Result::failure(
            QStringLiteral("The screen cannot be recorded: the movie module cannot record."));
    return open(area);
}

} // namespace scrivlet
