// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keychain/SecretServiceKeychain.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace scrivlet {

namespace {

// Starts `job` and waits for it. The job deletes itself later; its result is read before.
std::optional<Error> run(QKeychain::Job* job)
{
    // With auto-delete off, the job outlives its finished signal, so error() and textData() stay
    // readable after the loop returns.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    // The nested loop still runs timers and D-Bus traffic but no user input, so the user cannot
    // start another action while the keyring answers.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QKeychain::Error code = job->error();
    // The job is freed once control reaches an event loop again, which is after the caller has
    // read its result.
    job->deleteLater();
    switch (code) {
    case QKeychain::NoError:
    // A missing entry counts as success: a read gives nullopt without an error, and removing an
    // absent key succeeds.
    case QKeychain::EntryNotFound:
        return std::nullopt;
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::NotImplemented:
        // QtKeychain's own texts name only the failure, never the secret.
        return Error{Keychain::errorDomain, int(Keychain::ErrorCode::Unavailable),
                     QStringLiteral("The keyring is not available."), job->errorString()};
    default:
        return Error{Keychain::errorDomain, int(Keychain::ErrorCode::Failed),
                     QStringLiteral("The keyring could not store or read the entry."),
                     job->errorString()};
    }
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service) : m_service(std::move(service)) {}

std::optional<QString> SecretServiceKeychain::string(const QString& key, Error* error)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const bool found = [&] {
        std::optional<Error> failure = run(job);
        if (failure && error)
            *error = *failure;
        // A missing entry also returns nullopt, but leaves `error` untouched.
        return !failure && job->error() == QKeychain::NoError;
    }();
    if (!found)
        return std::nullopt;
    // This is still valid here because deleteLater() has not yet run.
    return job->textData();
}

std::optional<Error> SecretServiceKeychain::setString(const QString& key, const QString& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    return run(job);
}

std::optional<Error> SecretServiceKeychain::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return run(job);
}

} // namespace scrivlet
