// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsLeakCheck.h"
#include "platform/formats/media/MovieModule.h"

#include <QGuiApplication>
#ifdef SCRIVLET_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
using TestApplication = QGuiApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Text marks name fonts Linux does not have ("Helvetica Neue"); the application ships a
// fontconfig alias for them. Tests load the same alias over the system configuration, so text is
// measured and drawn in the face users get. Done once, before the application loads any font.
void useFontAlias(const QTemporaryDir& home)
{
#ifdef SCRIVLET_FONTCONFIG_ALIAS
    static bool done = false;
    if (done)
        return;
    done = true;
    QString system = qEnvironmentVariable("FONTCONFIG_FILE");
    if (system.isEmpty())
        system = QStringLiteral("/etc/fonts/fonts.conf");
    const QString path = home.filePath("fonts.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n");
    for (const QString& include : {system, QStringLiteral(SCRIVLET_FONTCONFIG_ALIAS)})
        file.write(QStringLiteral("  <include ignore_missing=\"yes\">%1</include>\n")
                       .arg(include.toHtmlEscaped())
                       .toUtf8());
    file.write("</fontconfig>\n");
    file.close();
    qputenv("FONTCONFIG_FILE", path.toUtf8());
#else
    Q_UNUSED(home);
#endif
}

} // namespace

// Tests draw, measure text and read the keyboard state, so they need a GUI application; without
// a chosen display they use Qt's offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, drafts and runtime files of a test run stay in a private folder that goes with it,
    // so tests never read or change the settings of the person running them.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toUtf8());
    QDir().mkpath(home.filePath("runtime"));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    useFontAlias(home);
#ifdef SCRIVLET_MOVIE_MODULE
    scrivlet::MovieModule::setLocation(QStringLiteral(SCRIVLET_MOVIE_MODULE));
#endif
    TestApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The suite shares one settings store: a test must leave it as it found it.
    testing::UnitTest::GetInstance()->listeners().Append(new scrivlet::test::SettingsLeakCheck);
    return RUN_ALL_TESTS();
}
