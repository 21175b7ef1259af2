// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace scrivlet::e2e {

class ScrivletApp;

// The desktop's "open this link" for the real program: an `xdg-open` first on its PATH that
// opens nothing and writes down each address it was handed, one a line. The program (and Qt's
// QDesktopServices) hand links to xdg-open; what a person's browser would show, the journey
// reads here.
class FakeBrowser {
public:
    FakeBrowser();

    bool isReady() const { return m_ready; }
    // Puts the fake first on the program's PATH, and keeps a browser named in the test's own
    // environment from being asked in its place.
    void install(ScrivletApp& app) const;
    // The addresses handed over so far, oldest first.
    QStringList opened() const;
    // Waits until an address starting with `prefix` is handed over; answers it, or an empty
    // text when none came within `timeoutMs`.
    QString waitForOpened(const QString& prefix, int timeoutMs) const;

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace scrivlet::e2e
