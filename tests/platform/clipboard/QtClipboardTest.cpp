// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Remembers the last item instead of touching the desktop's clipboard.
class RecordingClipboard : public Clipboard {
public:
    void writeImage(const QByteArray& data, const QString& mimeType,
                    const QString& filePath) override
    {
        last = {data, mimeType, filePath};
    }
    struct Item {
        QByteArray data;
        QString mimeType;
        QString filePath;
    } last;
};

// On the offscreen platform Qt keeps the clipboard in the process, so what is written can be
// read back as any program would see it.
TEST(QtClipboard, OneItemWithThePictureAndTheFileReplacesWhatWasThere)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("earlier"));
    QtClipboard qt;
    const QByteArray gif("GIF89a\x01\x00\x01\x00", 10);
    qt.writeImage(gif, QStringLiteral("image/gif"), QStringLiteral("/private/9F2A/Clip name.gif"));

    const QMimeData* item = clipboard->mimeData();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data(QStringLiteral("image/gif")), gif);
    EXPECT_EQ(item->urls(),
              QList<QUrl>{QUrl(QStringLiteral("file:///private/9F2A/Clip%20name.gif"))});
    EXPECT_FALSE(item->formats().contains(QStringLiteral("text/plain")));
    EXPECT_FALSE(item->hasImage()) << "the encoded file, not a decoded copy";

    // The next copy replaces this one whole.
    qt.writeImage(QByteArray("\x89PNG", 4), QStringLiteral("image/png"),
                  QStringLiteral("/private/1/Shot.png"));
    item = clipboard->mimeData();
    EXPECT_FALSE(item->hasFormat(QStringLiteral("image/gif")));
    EXPECT_EQ(item->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));
    EXPECT_EQ(item->urls(),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/private/1/Shot.png"))});
}

TEST(Clipboard, TheQtClipboardServesUnlessAnotherIsInstalled)
{
    EXPECT_NE(dynamic_cast<QtClipboard*>(&Clipboard::shared()), nullptr);
    RecordingClipboard recording;
    Clipboard::setShared(&recording);
    Clipboard::shared().writeImage("x", QStringLiteral("image/png"), QStringLiteral("/a.png"));
    Clipboard::setShared(nullptr);
    EXPECT_EQ(recording.last.filePath, QStringLiteral("/a.png"));
    EXPECT_NE(dynamic_cast<QtClipboard*>(&Clipboard::shared()), nullptr);
}

} // namespace
