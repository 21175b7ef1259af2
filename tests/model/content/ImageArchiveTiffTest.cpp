// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures that arrive as TIFF bitmaps whose fourth sample is an alpha of no stated kind: Qt reads
// them unpremultiplied, while a saved picture comes back from its PNG premultiplied, as every
// picture the program reads from PNG does.
#include "model/content/Image.h"
#include "model/content/ImageArchive.h"
#include "platform/base/concurrency/WorkerPool.h"

#include <plist/plist.h>

#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>

using namespace scrivlet;

namespace {

class IdlePool : public WorkerPool {
public:
    void start(QObject*, Task) override {}
};

IdlePool& pool()
{
    static IdlePool p;
    return p;
}

// 3 × 2 pixels as R, G, B and a fourth sample each: opaque, half and a quarter transparent, with
// colours a quarter-transparent pixel cannot hold once premultiplied (a red of 160 under an alpha
// of 65 is stored as 41 and read back as 161).
constexpr unsigned char kSamples[] = {0x00, 0x00, 0x28, 0xff, 0x50, 0x00, 0x5a, 0x80,
                                      0xa0, 0x00, 0x8c, 0xff, 0x00, 0x78, 0x28, 0xff,
                                      0x50, 0x78, 0x5a, 0x80, 0xa0, 0x78, 0x8c, 0x41};

// An uncompressed little-endian RGB TIFF of kSamples with four samples a pixel, stating the
// fourth as an extra sample of no stated kind, or not stating it at all.
QByteArray tiff(bool statesExtraSample)
{
    QByteArray t;
    const auto put16 = [&t](quint16 v) {
        v = qToLittleEndian(v);
        t.append(reinterpret_cast<const char*>(&v), 2);
    };
    const auto put32 = [&t](quint32 v) {
        v = qToLittleEndian(v);
        t.append(reinterpret_cast<const char*>(&v), 4);
    };
    t.append("II*\0", 4);
    put32(8);
    struct Entry {
        quint16 tag;
        quint16 type; // 3 is a short, 4 a long
        quint32 count;
        quint32 value;
    };
    const int entries = statesExtraSample ? 11 : 10;
    const quint32 bitsAt = 8 + 2 + 12 * quint32(entries) + 4;
    const quint32 pixelsAt = bitsAt + 8;
    put16(quint16(entries));
    for (const Entry& e : std::initializer_list<Entry>{{256, 3, 1, 3},
                                                       {257, 3, 1, 2},
                                                       {258, 3, 4, bitsAt},
                                                       {259, 3, 1, 1},
                                                       {262, 3, 1, 2},
                                                       {273, 4, 1, pixelsAt},
                                                       {277, 3, 1, 4},
                                                       {278, 3, 1, 2},
                                                       {279, 4, 1, sizeof kSamples},
                                                       {284, 3, 1, 1},
                                                       {338, 3, 1, 0}}) {
        if (e.tag == 338 && !statesExtraSample)
            continue;
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.type == 3) {
            put16(quint16(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    for (int i = 0; i < 4; ++i)
        put16(8);
    t.append(reinterpret_cast<const char*>(kSamples), sizeof kSamples);
    return t;
}

// An image archive as the program writes it, with `bitmap` in place of its PNG.
QByteArray archiveHolding(const QByteArray& bitmap)
{
    QImage pixels(3, 2, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    QString error;
    const auto bytes =
        ImageArchive::archive(Image(Picture::fromPixels(pixels, 2), &pool()), &error);
    EXPECT_TRUE(bytes) << error.toStdString();
    plist_t root = nullptr;
    plist_from_bin(bytes->constData(), uint32_t(bytes->size()), &root);
    const plist_t objects = plist_dict_get_item(root, "$objects");
    bool replaced = false;
    for (uint32_t i = 0; i < plist_array_get_size(objects); ++i) {
        const plist_t node = plist_array_get_item(objects, i);
        if (plist_get_node_type(node) == PLIST_DATA) {
            plist_set_data_val(node, bitmap.constData(), uint64_t(bitmap.size()));
            replaced = true;
        }
    }
    EXPECT_TRUE(replaced);
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    const QByteArray result(out, qsizetype(length));
    std::free(out);
    plist_free(root);
    return result;
}

// The picture as it shows over a background: what a canvas or an export makes of it.
QImage drawn(const QImage& pixels)
{
    QImage canvas(pixels.size(), QImage::Format_RGB32);
    canvas.fill(QColor(30, 200, 90));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, pixels);
    painter.end();
    return canvas;
}

TEST(ImageArchiveTiff, AnAlphaOfNoStatedKindReopensAsItDraws)
{
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "Qt's TIFF image plugin is not installed";
    for (const bool statesExtraSample : {true, false}) {
        SCOPED_TRACE(statesExtraSample ? "extra sample of no stated kind"
                                       : "no extra samples stated");
        const auto opened =
            ImageArchive::unarchive(archiveHolding(tiff(statesExtraSample)), &pool());
        ASSERT_TRUE(opened.image) << opened.error.toStdString();
        const QImage first = opened.image->image().pixels();
        // Read as it is stored: the fourth sample is taken for an alpha over unpremultiplied
        // colours.
        EXPECT_EQ(first.convertToFormat(QImage::Format_ARGB32).pixel(2, 1),
                  qRgba(160, 120, 140, 65));

        QString error;
        const auto saved = ImageArchive::archive(*opened.image, &error);
        ASSERT_TRUE(saved) << error.toStdString();
        const auto reopened = ImageArchive::unarchive(*saved, &pool());
        ASSERT_TRUE(reopened.image) << reopened.error.toStdString();
        const QImage again = reopened.image->image().pixels();
        EXPECT_EQ(reopened.image->image().pointSize(), opened.image->image().pointSize());
        // Premultiplied, as Qt makes every picture before drawing it: the same pixels, and the
        // same picture over a background.
        EXPECT_EQ(again.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  first.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(drawn(again), drawn(first));
        // What is not kept is the colour under that alpha to the unit, which nothing shows.
        EXPECT_NE(again.convertToFormat(QImage::Format_ARGB32).pixel(2, 1),
                  first.convertToFormat(QImage::Format_ARGB32).pixel(2, 1));

        // From then on every save reopens bit for bit.
        const auto savedAgain = ImageArchive::archive(*reopened.image, &error);
        ASSERT_TRUE(savedAgain) << error.toStdString();
        const auto third = ImageArchive::unarchive(*savedAgain, &pool());
        ASSERT_TRUE(third.image) << third.error.toStdString();
        EXPECT_EQ(third.image->image().pixels(), again);
    }
}

} // namespace
