// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeBrowser.h"

#include "../platform/DesktopTestSupport.h"
#include "ScrivletApp.h"

#include <QFile>

namespace scrivlet::e2e {

// Writes a shell script named xdg-open into the temporary folder. m_ready stays false when the
// folder or the file cannot be made, and also when the execute bit cannot be set, since an
// xdg-open that cannot run would not be found on the PATH.
FakeBrowser::FakeBrowser()
{
    if (!m_dir.isValid())
        return;
    QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly))
        return;
    const QString log = m_dir.filePath(QStringLiteral("opened.log"));
    // The log path goes inside single quotes and "$*" joins every argument with spaces, so each
    // call adds exactly one line, however many words it was handed.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "# Opens nothing: notes the address for the journey.\n"
                                "printf '%s\\n' \"$*\" >> '%1'\n")
                     .arg(log)
                     .toUtf8());
    script.close();
    m_ready = script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FakeBrowser::install(ScrivletApp& app) const
{
    app.prependToPath(m_dir.path());
    // Both are set to empty rather than left unset, so a browser named in the test's own
    // environment is not used in place of the fake.
    for (const char* browser : {"BROWSER", "DEFAULT_BROWSER"})
        app.setEnvironment(QString::fromLatin1(browser), QString());
}

QStringList FakeBrowser::opened() const
{
    QFile log(m_dir.filePath(QStringLiteral("opened.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString FakeBrowser::waitForOpened(const QString& prefix, int timeoutMs) const
{
    QString found;
    test::waitUntil(
        [&] {
            // The loop keeps overwriting `found`, so when several lines match, the newest one is
            // answered; it stays empty when the wait runs out.
            for (const QString& line : opened()) {
                if (line.startsWith(prefix))
                    found = line;
            }
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

} // namespace scrivlet::e2e
