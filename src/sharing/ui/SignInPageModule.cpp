// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/SignInPageModule.h"

#include "platform/base/core/Log.h"
#include "sharing/SharingConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace scrivlet {

namespace {

// Process-wide state of the module: a file that overrides the candidates, the certificate handed
// to each new page, and the loaded entry, whose being non-null means the module is loaded and is
// never loaded again.
struct Loader {
    QString location;
    QByteArray trustedCertificate;
    const SignInPageModuleEntry* entry = nullptr;
};

Loader& loader()
{
    // Made on the first call and shared by every function below.
    static Loader instance;
    return instance;
}

// Returns the module's entry, or nullptr with `reason` saying why the file was refused.
const SignInPageModuleEntry* loadFrom(const QString& file, QString& reason)
{
    // Never unloaded: its pages and the web engine's threads hold its code.
    QLibrary library(file);
    if (!library.load()) {
        reason = library.errorString();
        return nullptr;
    }
    // A missing symbol resolves to null, so `entry` stays null and the file counts as not a
    // module.
    const auto entryPoint = reinterpret_cast<SignInPageModuleEntry::Entry>(
        library.resolve(SignInPageModuleEntry::kSymbol));
    const SignInPageModuleEntry* entry = entryPoint ? entryPoint() : nullptr;
    // An entry without `create` is refused like a missing one; a version mismatch is refused too,
    // e.g. a module of version 2 against kVersion 1 gives "… is of version 2, this program needs
    // version 1".
    if (!entry || !entry->create)
        reason = QStringLiteral("%1 is not a sign-in page module").arg(file);
    else if (entry->version != SignInPageModuleEntry::kVersion)
        reason = QStringLiteral("%1 is of version %2, this program needs version %3")
                     .arg(file)
                     .arg(entry->version)
                     .arg(SignInPageModuleEntry::kVersion);
    else
        return entry;
    // Only a refused file reaches this; an accepted one returns above and stays loaded.
    library.unload();
    return nullptr;
}

// Only the override file is tried when one is set, otherwise the candidates in order; the first
// file that loads wins, and each failure adds its reason.
const SignInPageModuleEntry* load(QString* error)
{
    Loader& l = loader();
    // Once an entry is cached, a later setLocation no longer changes which module is used.
    if (l.entry)
        return l.entry;
    const QStringList files =
        l.location.isEmpty() ? SignInPageModule::candidates() : QStringList{l.location};
    QStringList reasons;
    for (const QString& file : files) {
        // A missing file is recorded and skipped without trying to load it.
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
    // With both candidates missing this reads "<first> does not exist; <second> does not exist".
    const QString why = reasons.join(QStringLiteral("; "));
    Log::warning(sharing::logCategory,
                 QStringLiteral("The sign-in page module could not be loaded: %1").arg(why));
    // The warning is logged whether or not the caller asked for the reason.
    if (error)
        *error = why;
    return nullptr;
}

} // namespace

QString SignInPageModule::fileName()
{
    return QStringLiteral(SCRIVLET_SIGNIN_MODULE_NAME);
}

QStringList SignInPageModule::candidates()
{
    // The executable's real folder, with symlinks resolved through /proc/self/exe.
    const QDir folder(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    // First beside the executable, then at the relative path from it, cleaned so that ".." parts
    // are folded away.
    return {folder.filePath(fileName()),
            QDir::cleanPath(folder.filePath(QStringLiteral(SCRIVLET_SIGNIN_MODULE_FROM_BINDIR) +
                                            QLatin1Char('/') + fileName()))};
}

std::unique_ptr<SignInPage> SignInPageModule::createPage(QString* error)
{
    const SignInPageModuleEntry* entry = load(error);
    if (!entry)
        return nullptr;
    // The caller owns the page; the certificate is read at each creation, so a new one applies
    // only to pages made afterwards.
    return std::unique_ptr<SignInPage>(entry->create(loader().trustedCertificate));
}

bool SignInPageModule::isLoaded()
{
    return loader().entry != nullptr;
}

// Never loads the module: without an entry there is nothing to do.
void SignInPageModule::removeCookies(const QString& name, const QUrl& url)
{
    const SignInPageModuleEntry* entry = loader().entry;
    if (entry && entry->removeCookies)
        entry->removeCookies(name, url);
}

void SignInPageModule::setLocation(const QString& file)
{
    loader().location = file;
}

void SignInPageModule::setTrustedCertificateForTesting(const QByteArray& pem)
{
    loader().trustedCertificate = pem;
}

} // namespace scrivlet
