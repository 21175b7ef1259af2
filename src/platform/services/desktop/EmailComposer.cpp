// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/EmailComposer.h"

#include "platform/base/core/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace scrivlet {

namespace {

// Looked up on the PATH at each call, not at a fixed location.
const QString kProgram = QStringLiteral("xdg-email");
const QString kCategory = QStringLiteral("desktop");

} // namespace

bool EmailComposer::isAvailable()
{
    // Only the PATH lookup is checked; the program is not run, so a found xdg-email answers true
    // even if it would fail.
    return !QStandardPaths::findExecutable(kProgram).isEmpty();
}

QStringList EmailComposer::arguments(const QString& attachment, const QString& body)
{
    // "--utf8": the body and the file name are passed as UTF-8, whatever the locale.
    QStringList arguments{QStringLiteral("--utf8")};
    // Empty values add no option at all, so with both empty the list is just "--utf8". For
    // example, body "hi" and attachment "/tmp/a.png" give --utf8 --body hi --attach /tmp/a.png.
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;
    return arguments;
}

void EmailComposer::compose(const QString& attachment, const QString& body, QObject* context,
                            Completion completion)
{
    const QString program = QStandardPaths::findExecutable(kProgram);
    if (program.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("xdg-email is not installed"));
        // Here the completion runs at once, before compose returns, and `context` is not checked
        // on this path.
        completion(false);
        return;
    }
    // The hand-off goes on when the window that started it closes: the process belongs to the
    // application, and only the completion is tied to `context`.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments(attachment, body));
    // With the null device as standard input, the program cannot sit waiting for input.
    process->setStandardInputFile(QProcess::nullDevice());
    // Both handlers below go through `finish`, which schedules the process's deletion and runs the
    // completion only while the QPointer to `context` is still non-null.
    auto finish = [process, completion, guard = QPointer<QObject>(context)](bool started) {
        process->deleteLater();
        if (guard)
            completion(started);
    };
    QObject::connect(
        process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
            // A crash and a non-zero exit both count as failure; the exit code is logged either
            // way.
            if (status != QProcess::NormalExit || exitCode != 0)
                Log::warning(kCategory,
                             QStringLiteral("xdg-email failed with status %1").arg(exitCode));
            finish(status == QProcess::NormalExit && exitCode == 0);
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, finish](QProcess::ProcessError error) {
            // Other errors are left to the finished signal; only a failed start ends here, because
            // no finished signal follows it.
            if (error != QProcess::FailedToStart)
                return;
            Log::warning(
                kCategory,
                QStringLiteral("xdg-email could not start: %1").arg(process->errorString()));
            finish(false);
        });
    process->start();
}

} // namespace scrivlet
