// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/clipboard/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace scrivlet;

namespace {

// Remembers the last item instead of touching the desktop's clipboard.
class RecordingClipboard : public Clipboard {
public:
    // Keeps only the latest image write, overwriting any earlier one.
    void writeImage(const QByteArray& data, const QString& mimeType,
                    const QString& filePath) override
    {
        last = {data, mimeType, filePath};
    }
    // Text writes are dropped, and both offers come back default-constructed.
    void writeText(const QString&) override {}
    ClipboardOffer readOffer() override { return {}; }
    ClipboardOffer peekOffer() override { return {}; }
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
    // Seeds the clipboard with text so the checks below can show the image write removed it.
    clipboard->setText(QStringLiteral("earlier"));
    QtClipboard qt;
    // The explicit length keeps the bytes after the embedded zero bytes, which a plain C string
    // constructor would cut off.
    const QByteArray gif("GIF89a\x01\x00\x01\x00", 10);
    qt.writeImage(gif, QStringLiteral("image/gif"), QStringLiteral("/private/9F2A/Clip name.gif"));

    const QMimeData* item = clipboard->mimeData();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data(QStringLiteral("image/gif")), gif);
    // The path becomes a file URL with its space percent-encoded as %20.
    EXPECT_EQ(item->urls(),
              QList<QUrl>{QUrl(QStringLiteral("file:///private/9F2A/Clip%20name.gif"))});
    // The file path is offered only as a URL, never as plain text.
    EXPECT_FALSE(item->formats().contains(QStringLiteral("text/plain")));
    EXPECT_FALSE(item->hasImage()) << "the encoded file, not a decoded copy";

    // The next copy replaces this one whole.
    qt.writeImage(QByteArray("\x89PNG", 4), QStringLiteral("image/png"),
                  QStringLiteral("/private/1/Shot.png"));
    item = clipboard->mimeData();
    // Nothing of the GIF item survives the second write: its format is gone, and both the data and
    // the URL are the PNG's.
    EXPECT_FALSE(item->hasFormat(QStringLiteral("image/gif")));
    EXPECT_EQ(item->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));
    EXPECT_EQ(item->urls(),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/private/1/Shot.png"))});
}

// Clipboard::shared() yields a QtClipboard by default; setShared installs a replacement, and
// setShared(nullptr) brings the default back.
TEST(Clipboard, TheQtClipboardServesUnlessAnotherIsInstalled)
{
    EXPECT_NE(dynamic_cast<QtClipboard*>(&Clipboard::shared()), nullptr);
    RecordingClipboard recording;
    Clipboard::setShared(&recording);
    // Goes through shared(), so the write reaching recording proves the installed clipboard is the
    // one served.
    Clipboard::shared().writeImage("x", QStringLiteral("image/png"), QStringLiteral("/a.png"));
    Clipboard::setShared(nullptr);
    EXPECT_EQ(recording.last.filePath, QStringLiteral("/a.png"));
    EXPECT_NE(dynamic_cast<QtClipboard*>(&Clipboard::shared()), nullptr);
}

// Encodes image in the named format into an in-memory byte array, as another program would place
// it on the clipboard.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 3 by 2 picture of one colour with a different last pixel, so a decode that shifts or flips
// pixels no longer compares equal.
QImage smallPicture()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 10, 40));
    image.setPixel(2, 1, qRgb(1, 2, 3));
    return image;
}

// One clipboard item and what reading it must give: the offer kind and the file paths, in order;
// name also becomes the test instance's name.
struct OfferCase {
    const char* name;
    // A factory, because QClipboard::setMimeData takes ownership, so each run needs a fresh item.
    std::function<QMimeData*()> item;
    ClipboardOffer::Kind kind;
    QStringList files;
};

class QtClipboardOfferTest : public testing::TestWithParam<OfferCase> {};

TEST_P(QtClipboardOfferTest, ReadsWhatCouldBeOpened)
{
    // Each run replaces the clipboard's item with a new one from the case.
    QGuiApplication::clipboard()->setMimeData(GetParam().item());
    const ClipboardOffer offer = QtClipboard().readOffer();
    EXPECT_EQ(offer.kind, GetParam().kind);
    EXPECT_EQ(offer.filePaths, GetParam().files);
    // A look without the data tells the same.
    const ClipboardOffer peeked = QtClipboard().peekOffer();
    EXPECT_EQ(peeked.kind, GetParam().kind);
    EXPECT_EQ(peeked.filePaths, GetParam().files);
    // Peeking classifies the item without fetching the picture, so pngData stays empty.
    EXPECT_TRUE(peeked.pngData.isEmpty());
    if (offer.kind == ClipboardOffer::Kind::Picture) {
        const QImage picture = QImage::fromData(offer.pngData, "PNG");
        // PNG may decode to another pixel format, so it is converted to RGB32 before comparing
        // with the source.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), smallPicture());
    }
}

// A new item holding urls and, when pngFormat is given, the small picture as PNG bytes under that
// MIME name; ownership passes to whoever sets it on the clipboard.
QMimeData* withUrls(const QList<QUrl>& urls, const char* pngFormat = nullptr)
{
    auto* item = new QMimeData;
    item->setUrls(urls);
    if (pngFormat)
        item->setData(QString::fromLatin1(pngFormat), encoded(smallPicture(), "PNG"));
    return item;
}

// The last argument names each instance after OfferCase::name.
INSTANTIATE_TEST_SUITE_P(
    Items, QtClipboardOfferTest,
    testing::Values(OfferCase{"CopiedFilesWinOverTheirPicture",
                              [] {
                                  // File URLs win over the picture beside them, and every path is
                                  // offered, the non-image one included.
                                  return withUrls({QUrl::fromLocalFile("/home/a/one shot.png"),
                                                   QUrl::fromLocalFile("/home/a/notes.txt")},
                                                  "image/png");
                              },
                              ClipboardOffer::Kind::Files,
                              {"/home/a/one shot.png", "/home/a/notes.txt"}},
                    OfferCase{"FileManagerList",
                              [] {
                                  auto* item = new QMimeData;
                                  // A copy line followed by one file URL per line; the %20 is
                                  // decoded back to a space in the offered path.
                                  item->setData("x-special/gnome-copied-files",
                                                "copy\nfile:///home/a/one%20shot.png\n");
                                  return item;
                              },
                              ClipboardOffer::Kind::Files,
                              {"/home/a/one shot.png"}},
                    // A list of copied files that names none is still a list of files: it
                    // wins over a picture, and it opens nothing.
                    OfferCase{"EmptyFileManagerList",
                              [] {
                                  auto* item = new QMimeData;
                                  item->setData("x-special/gnome-copied-files", "copy\n");
                                  return item;
                              },
                              ClipboardOffer::Kind::Files,
                              {}},
                    OfferCase{"EmptyUriListBesideAPicture",
                              [] {
                                  auto* item = withUrls({}, "image/png");
                                  // Sets the uri list format explicitly with empty data, so the
                                  // item announces a list of files that names none.
                                  item->setData("text/uri-list", QByteArray());
                                  return item;
                              },
                              ClipboardOffer::Kind::Files,
                              {}},
                    // A browser copying a picture adds its web address; that is not a file to open.
                    OfferCase{
                        "BrowserPictureWithItsAddress",
                        [] { return withUrls({QUrl("https://example.org/a.png")}, "image/png"); },
                        ClipboardOffer::Kind::Picture,
                        {}},
                    OfferCase{"DecodedPicture",
                              [] {
                                  auto* item = new QMimeData;
                                  // Holds a QImage rather than encoded bytes; the test still
                                  // expects it back as PNG.
                                  item->setImageData(smallPicture());
                                  return item;
                              },
                              ClipboardOffer::Kind::Picture,
                              {}},
                    OfferCase{"OtherPictureType",
                              [] {
                                  auto* item = new QMimeData;
                                  // BMP bytes under image/bmp still count as a picture, and
                                  // readOffer hands them back as PNG.
                                  item->setData("image/bmp", encoded(smallPicture(), "BMP"));
                                  return item;
                              },
                              ClipboardOffer::Kind::Picture,
                              {}},
                    OfferCase{"TextOnly",
                              [] {
                                  auto* item = new QMimeData;
                                  // Text that reads like a path opens nothing.
                                  item->setText("/home/a/one shot.png");
                                  return item;
                              },
                              ClipboardOffer::Kind::Nothing,
                              {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An item that counts what is asked of its data, as another program serving a large picture sees
// each transfer.
class CountingItem final : public QMimeData {
public:
    // Announces only image/bmp.
    QStringList formats() const override { return {QStringLiteral("image/bmp")}; }
    // Answered from formats(), so asking whether a format exists never reaches retrieveData and
    // costs no transfer.
    bool hasFormat(const QString& format) const override { return formats().contains(format); }
    // Mutable because retrieveData is const.
    mutable int transfers = 0;

protected:
    // Counts one transfer per call, whatever the format; only image/bmp yields data, as BMP bytes
    // of the small picture.
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        ++transfers;
        return format == QLatin1String("image/bmp") ? encoded(smallPicture(), "BMP") : QVariant();
    }
};

TEST(QtClipboard, ALookAtTheOfferTransfersNoPicture)
{
    auto* item = new CountingItem;
    QGuiApplication::clipboard()->setMimeData(item);
    // peekOffer tells the kind from the announced formats alone, so the count stays at 0.
    EXPECT_EQ(QtClipboard().peekOffer().kind, ClipboardOffer::Kind::Picture);
    EXPECT_EQ(item->transfers, 0);
    // Reading it does transfer it, and turns it into PNG.
    const ClipboardOffer offer = QtClipboard().readOffer();
    EXPECT_GT(item->transfers, 0);
    EXPECT_EQ(QImage::fromData(offer.pngData, "PNG").convertToFormat(QImage::Format_RGB32),
              smallPicture());
}

TEST(QtClipboard, AnnouncedPictureWithoutDataIsAnEmptyPicture)
{
    auto* item = new QMimeData;
    // The format is announced but its data is empty.
    item->setData("image/png", QByteArray());
    QGuiApplication::clipboard()->setMimeData(item);
    const ClipboardOffer offer = QtClipboard().readOffer();
    EXPECT_EQ(offer.kind, ClipboardOffer::Kind::Picture);
    // The kind still comes from the announced format, while the empty data yields no PNG bytes.
    EXPECT_TRUE(offer.pngData.isEmpty());
}

TEST(QtClipboard, TextReplacesEverything)
{
    QtClipboard qt;
    // Writes an image first, so the check below shows that writing text drops its formats and its
    // file URL.
    qt.writeImage("x", QStringLiteral("image/png"), QStringLiteral("/a.png"));
    qt.writeText(QStringLiteral("https://example.org/u/1"));
    const QMimeData* item = QGuiApplication::clipboard()->mimeData();
    // Exactly one format remains, text/plain.
    EXPECT_EQ(item->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(item->text(), QStringLiteral("https://example.org/u/1"));
}

} // namespace
