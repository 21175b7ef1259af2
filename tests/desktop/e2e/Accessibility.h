// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace scrivlet::e2e {

// The program's windows as assistive technology reads them (AT-SPI): an accessibility bus for the
// test's session (the desktop's launcher of it, started here and ended with this), turned on the
// way a screen reader turns it on, so a journey can read what an alert says rather than only see
// that one came.
class Accessibility {
public:
    Accessibility() = default;
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // Starts the bus and turns accessibility on for programs started from now on. False, with
    // the reason in error(), when that fails.
    bool enable();
    const QString& error() const { return m_error; }

    // Every name shown inside the alerts of the program with the process id `pid` (its message,
    // its informative text, its buttons), in the order the tree has them; empty when it shows
    // none.
    QStringList alertTexts(qint64 pid);

private:
    // The program's own name on the accessibility bus, or empty.
    QString serviceOf(qint64 pid);
    void collect(const QString& service, const QString& path, bool inAlert, int depth,
                 QStringList* names);

    QProcess m_launcher;
    QString m_error;
    bool m_connected = false;
};

} // namespace scrivlet::e2e
