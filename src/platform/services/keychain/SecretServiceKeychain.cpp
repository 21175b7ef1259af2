// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keychain/SecretServiceKeychain.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace scrivlet {

namespace {

// Requests the program gave up waiting for and the keyring has not answered yet (main thread
// only, like every call here).
int& unansweredRequests()
{
    static int count = 0;
    return count;
}

Error notAnswered(const QString& why)
{
    return Error{Keychain::errorDomain, int(Keychain::ErrorCode::Unavailable),
                 QStringLiteral("The keyring did not answer."), why};
}

// Leaves `job` to finish on its own. It cannot be deleted now: the keyring library still holds
// it and would call into it when the answer comes. It deletes itself once it has finished, and
// what it got then is never read.
void abandon(QKeychain::Job* job)
{
    ++unansweredRequests();
    QObject::connect(job, &QKeychain::Job::finished, [] { --unansweredRequests(); });
    job->setAutoDelete(true);
}

// Starts `job` and waits for it, at most `limit`. The job deletes itself later; its result is
// read before.
std::optional<Error> run(QKeychain::Job* job, std::chrono::milliseconds limit)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    if (unansweredRequests() > 0) {
        delete job; // never started
        return notAnswered(QStringLiteral("It has not answered an earlier request yet."));
    }
    bool answered = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    job->start();
    if (!answered) // a job may finish inside start(), and a quit before exec() is lost
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answered) {
        abandon(job);
        return notAnswered(
            QStringLiteral("No answer came within %1 seconds.").arg(double(limit.count()) / 1000));
    }
    const QKeychain::Error code = job->error();
    job->deleteLater();
    switch (code) {
    case QKeychain::NoError:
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

SecretServiceKeychain::SecretServiceKeychain(QString service, std::chrono::milliseconds answerLimit)
    : m_service(std::move(service)), m_answerLimit(answerLimit)
{
}

std::optional<QString> SecretServiceKeychain::string(const QString& key, Error* error)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    std::optional<Error> failure = run(job, m_answerLimit);
    if (failure) {
        // The job may be gone (refused) or left to finish on its own (no answer).
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        return std::nullopt; // no entry under the key
    return job->textData();
}

std::optional<Error> SecretServiceKeychain::setString(const QString& key, const QString& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    return run(job, m_answerLimit);
}

std::optional<Error> SecretServiceKeychain::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return run(job, m_answerLimit);
}

bool SecretServiceKeychain::hasUnansweredRequest()
{
    return unansweredRequests() > 0;
}

} // namespace scrivlet
