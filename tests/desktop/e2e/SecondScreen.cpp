// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecondScreen.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace scrivlet::e2e {

namespace {

// These are the monitor names given to xrandr --setmonitor; the destructor uses them again to
// delete the monitors.
const QString kFirst = QStringLiteral("journey-first");
const QString kSecond = QStringLiteral("journey-second");
constexpr int kWaitMs = 20000;

// "<width>/<mm>x<height>/<mm>+<x>+<y>" at 96 dpi.
QString monitorGeometry(const QRect& area)
{
    // Millimetres at 96 dpi: 960 px gives 960 × 25.4 / 96 = 254 mm.
    const auto mm = [](int pixels) { return qRound(pixels * 25.4 / 96); };
    return QStringLiteral("%1/%2x%3/%4+%5+%6")
        .arg(area.width())
        .arg(mm(area.width()))
        .arg(area.height())
        .arg(mm(area.height()))
        .arg(area.x())
        .arg(area.y());
}

} // namespace

SecondScreen::SecondScreen()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) {
        m_error = QStringLiteral("xrandr is not installed");
        return;
    }
    const QRect whole = QGuiApplication::primaryScreen()->geometry();
    // For an odd width the second half takes the extra pixel: 1921 px splits into 960 and 961, and
    // the second starts just right of the first.
    m_first = QRect(whole.topLeft(), QSize(whole.width() / 2, whole.height()));
    m_second = QRect(QPoint(m_first.right() + 1, whole.top()),
                     QSize(whole.width() - m_first.width(), whole.height()));
    // The first takes the place of the output's own monitor; the second has no output, as a
    // virtual display.
    m_set = true;
    // m_set is already true, so the destructor tries both deletions even if only the first call
    // succeeded; the second call runs only when the first did.
    if (!xrandr({QStringLiteral("--setmonitor"), kFirst, monitorGeometry(m_first),
                 QStringLiteral("screen")}) ||
        !xrandr({QStringLiteral("--setmonitor"), kSecond, monitorGeometry(m_second),
                 QStringLiteral("none")}))
        return;
}

SecondScreen::~SecondScreen()
{
    if (!m_set)
        return;
    // The monitors are removed in the reverse order of their creation.
    for (const QString& monitor : {kSecond, kFirst})
        xrandr({QStringLiteral("--delmonitor"), monitor});
}

bool SecondScreen::xrandr(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitCode() != 0) {
        // Only the first failure's message is kept, so a failing deletion in the destructor does
        // not hide why the setup failed.
        if (m_error.isEmpty())
            m_error = QStringLiteral("xrandr %1: %2")
                          .arg(arguments.join(u' '),
                               QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace scrivlet::e2e
