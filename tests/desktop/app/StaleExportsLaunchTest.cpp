// SPDX-License-Identifier: GPL-3.0-or-later
// The real program at start-up clears away the exports earlier runs left in the runtime folder,
// once whoever took them had time to read them, and leaves everything else there alone.
#include "ProgramFixture.h"

#include "app/AppConstants.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QFileInfo>
#include <QUuid>
#include <QtTest/QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scrivlet;

namespace {

QString uuidName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// An export as a run leaves it: a folder with one picture, last written `hoursAgo` hours ago.
QString leaveExport(const QString& run, double hoursAgo)
{
    const QString folder = run + '/' + uuidName();
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/Shot.png"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
    file.close();
    const timespec when{std::time(nullptr) - time_t(hoursAgo * 3600), 0};
    const timespec times[2] = {when, when};
    for (const QString& path : {file.fileName(), folder})
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    return folder;
}

class StaleExportsLaunchTest : public scrivlet::test::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        UserDefaults settings(
            m_home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet/defaults.plist")));
        settings.setValue(app::keys::shownRenamedAppMessage, Value(true));
        settings.setValue(app::keys::userWantsOnboardingHidden, Value(true));
        ASSERT_TRUE(settings.synchronize());
    }

    void TearDown() override
    {
        if (m_liveLock >= 0)
            ::close(m_liveLock);
        ProgramFixture::TearDown();
    }

    QString exports() const
    {
        return m_home.filePath(QStringLiteral("XDG_RUNTIME_DIR/scrivlet/exports"));
    }

    int m_liveLock = -1;
};

TEST_F(StaleExportsLaunchTest, OldExportsOfEndedRunsGoAndEverythingElseStays)
{
    const QString ended = exports() + '/' + uuidName();
    const QString old = leaveExport(ended, 2);
    const QString young = leaveExport(ended, 0.1);
    // A run still going (another desktop session of the same user) holds its folder's lock.
    const QString live = exports() + '/' + uuidName();
    const QString liveOld = leaveExport(live, 2);
    m_liveLock = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(m_liveLock, 0);
    ASSERT_EQ(::flock(m_liveLock, LOCK_EX | LOCK_NB), 0);
    // What is not ours: a note beside the runs, and a link to a folder outside.
    const QString precious = m_home.filePath(QStringLiteral("precious"));
    ASSERT_TRUE(QDir().mkpath(precious));
    QFile note(precious + QStringLiteral("/note.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const QString link = exports() + '/' + uuidName();
    ASSERT_TRUE(QFile::link(precious, link));
    ASSERT_TRUE(QFile::link(precious, ended + '/' + uuidName()));
    QFile::setPermissions(exports(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    launch(m_running, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(old); }, kWaitMs))
        << "an export handed out two hours ago by an ended run is still there";
    EXPECT_TRUE(QFileInfo::exists(young + QStringLiteral("/Shot.png")))
        << "a recent export may still be read";
    EXPECT_TRUE(QFileInfo::exists(liveOld + QStringLiteral("/Shot.png")))
        << "a run still going keeps its exports";
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious + QStringLiteral("/note.txt")));
    EXPECT_EQ(m_running.state(), QProcess::Running);
}

} // namespace
