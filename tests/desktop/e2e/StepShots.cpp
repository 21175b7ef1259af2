// SPDX-License-Identifier: GPL-3.0-or-later
#include "StepShots.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace scrivlet::e2e {

StepShots::StepShots()
{
    // When no test is running, current_test_info is null, and the shots go straight into the root
    // folder.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QDir root(QStringLiteral(SCRIVLET_E2E_SCREENSHOTS));
    m_folder = test ? root.filePath(QString::fromUtf8(test->test_suite_name()) + QLatin1Char('/') +
                                    QString::fromUtf8(test->name()))
                    : root.path();
    // Emptying the folder first keeps only this run's shots. A folder that cannot be made is
    // reported, but the test goes on.
    QDir(m_folder).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(m_folder)) << m_folder.toStdString();
}

void StepShots::save(const QString& step, const QImage& image)
{
    ++m_count;
    QString name = step.toLower();
    // Each run of characters other than lowercase letters and digits becomes one hyphen. The third
    // step "Drew the first arrow" becomes "03-drew-the-first-arrow.png".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    const QString file = QDir(m_folder).filePath(
        QStringLiteral("%1-%2.png").arg(m_count, 2, 10, QLatin1Char('0')).arg(name));
    EXPECT_TRUE(image.save(file, "PNG")) << "could not save " << file.toStdString();
}

} // namespace scrivlet::e2e
