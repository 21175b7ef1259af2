// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher and the document type, checked with the tools the desktop itself runs on them.

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString sourceDir = QStringLiteral(SCRIVLET_SOURCE_DIR);

QString tool(const char* name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " comes with the project's package list";
    return path;
}

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(20000));
    *exitCode = p.exitCode();
    return p.readAll();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The types in MimeType= are those file managers offer Scrivlet for. Every path handed over is
// read as a picture, so the launcher claims picture types the program reads and nothing else
// (its own document type included: a handed-over document would open nothing).
QStringList claimedTypes(const QByteArray& launcher)
{
    for (const QByteArray& line : launcher.split('\n')) {
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

TEST(DesktopFiles, TheLauncherIsValidAndClaimsOnlyPicturesItReads)
{
    const QString desktop = sourceDir + "/resources/desktop/org.scrivlet.Scrivlet.desktop";
    const QStringList claimed = claimedTypes(contents(desktop));
    EXPECT_TRUE(claimed.contains("image/png")) << "screenshots are PNG files";
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& type : claimed)
        EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString() << " is claimed";

    const QString validate = tool("desktop-file-validate");
    if (validate.isEmpty())
        return;
    int code = -1;
    const QByteArray output = run(validate, {desktop}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
}

TEST(DesktopFiles, TheDocumentTypeIsKnownByNameAndByContent)
{
    const QString update = tool("update-mime-database");
    if (update.isEmpty())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("mime/packages")));
    ASSERT_TRUE(QFile::copy(sourceDir + "/resources/mime/scrivlet.xml",
                            dir.filePath("mime/packages/scrivlet.xml")));
    int code = -1;
    const QByteArray output = run(update, {"-V", dir.filePath("mime")}, &code);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_FALSE(output.contains("rror")) << output.toStdString();
    EXPECT_TRUE(
        contents(dir.filePath("mime/globs2")).contains("application/x-se.kestov.vorn:*.scrivlet"));
    const QByteArray magic = contents(dir.filePath("mime/magic"));
    EXPECT_TRUE(magic.contains("[30:application/x-se.kestov.vorn]"));
    EXPECT_TRUE(magic.contains("bplist00"));
}
