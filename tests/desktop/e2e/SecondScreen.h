// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

namespace scrivlet::e2e {

// Two screens side by side on the test's X server for as long as it lives: the screen's left
// and right halves become monitors of their own (RandR 1.5, as two displays on one graphics card
// are), so programs started meanwhile see two screens. It goes back to one screen when it goes,
// however the journey ended.
class SecondScreen {
public:
    SecondScreen();
    ~SecondScreen();
    SecondScreen(const SecondScreen&) = delete;
    SecondScreen& operator=(const SecondScreen&) = delete;

    // Whether the two monitors are set; error() says why not (xrandr missing or refused).
    bool isReady() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // The two screens, in root coordinates.
    QRect first() const { return m_first; }
    QRect second() const { return m_second; }

private:
    bool xrandr(const QStringList& arguments);

    QRect m_first;
    QRect m_second;
    QString m_error;
    bool m_set = false;
};

} // namespace scrivlet::e2e
