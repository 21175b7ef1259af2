// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

namespace scrivlet::e2e {

// A numbered screenshot of each step of a journey, for a person to look at after a run:
// build/tests/e2e-screenshots/<suite>/<test>/01-<step>.png, the folder emptied when the test
// starts, so it holds only the last run.
class StepShots {
public:
    StepShots();

    // Saves `image` as the next step, named after `step`.
    void save(const QString& step, const QImage& image);
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    int m_count = 0;
};

} // namespace scrivlet::e2e
