// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ChooseServiceDialog.h"

#include "sharing/ui/NamedImage.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace scrivlet {
namespace {

// The colour most of `image` has: the row's background.
QRgb backgroundOf(const QImage& image)
{
    // The map is ordered by colour value, so on a tie max_element keeps the first maximum, which
    // is the lowest QRgb.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The largest per-channel gap, ignoring alpha: (10,20,30) against (14,20,22) gives max(4,0,8) = 8.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Where `picture`, laid over `background`, appears in `row`; nothing when it does not.
std::optional<QRect> find(const QImage& row, const QImage& picture, QRgb background)
{
    // The row shows the picture blended over its background, so the expected pixels are made the
    // same way before comparing.
    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(background);
    QPainter(&expected).drawImage(0, 0, picture);
    // Tries every top-left position, row by row, and returns the first place where all pixels are
    // within 8 per channel, which allows for small rounding in the drawn pixels.
    for (int top = 0; top + expected.height() <= row.height(); ++top) {
        for (int left = 0; left + expected.width() <= row.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < expected.height(); ++y) {
                for (int x = 0; same && x < expected.width(); ++x)
                    same =
                        channelDifference(row.pixel(left + x, top + y), expected.pixel(x, y)) <= 8;
            }
            if (same)
                return QRect(QPoint(left, top), expected.size());
        }
    }
    return std::nullopt;
}

// Pixels of `image` outside `except` that stand out from `background`: drawn text.
int inkOutside(const QImage& image, const QRect& except, QRgb background)
{
    // Only gaps above 60 count, so faint pixels close to the background are not taken for text.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += !except.contains(x, y) && channelDifference(image.pixel(x, y), background) > 60;
    }
    return ink;
}

QImage pictureNamed(const QString& name)
{
    // Asks for the picture at the same square side the dialog uses, so the pixels can match the
    // row.
    const int side = ChooseServiceDialog::kPictureSide;
    return NamedImage::icon(name).pixmap(QSize(side, side)).toImage();
}

TEST(ChooseServiceDialog, EachServiceRowShowsItsPictureAndItsName)
{
    ChooseServiceDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* table = dialog.table();
    ASSERT_EQ(table->count(), 3);

    const struct {
        const char* text;
        const char* picture; // nullptr: a row of text alone
    } rows[] = {
        {"Dropbox", "Service Dropbox Centered"},
        {"CloudApp", "Service CloudApp Centered"},
        {"Cancel", nullptr},
    };
    // The viewport is grabbed once and converted to RGB32 to match the format of the expected
    // images.
    const QImage shown = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(table->item(i)->text(), QString::fromLatin1(rows[i].text));
        const QRect rect = table->visualItemRect(table->item(i));
        EXPECT_EQ(rect.height(), ChooseServiceDialog::kRowHeight);
        const QImage row = shown.copy(rect);
        const QRgb background = backgroundOf(row);
        // A default QRect contains no point, so for a row of text alone the whole row is searched
        // for ink.
        QRect picture;
        if (rows[i].picture) {
            const QImage drawn = pictureNamed(QString::fromLatin1(rows[i].picture));
            ASSERT_FALSE(drawn.isNull()) << "the picture is drawn";
            const std::optional<QRect> at = find(row, drawn, background);
            ASSERT_TRUE(at) << "the row shows its picture";
            picture = *at;
        }
        // More than 30 strong pixels outside the picture count as the row's name having been
        // drawn.
        EXPECT_GT(inkOutside(row, picture, background), 30) << "and its text";
    }
}

// Each picture must be kPictureSide square with more than 60 pixels whose alpha is above 128, and
// the two pictures must differ.
TEST(ChooseServiceDialog, TheServicesPicturesAreDrawnAndDiffer)
{
    const QImage dropbox = pictureNamed(QStringLiteral("Service Dropbox Centered"));
    const QImage cloudApp = pictureNamed(QStringLiteral("Service CloudApp Centered"));
    for (const QImage& picture : {dropbox, cloudApp}) {
        ASSERT_EQ(picture.size(),
                  QSize(ChooseServiceDialog::kPictureSide, ChooseServiceDialog::kPictureSide));
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128;
        }
        EXPECT_GT(inked, 60);
    }
    EXPECT_NE(dropbox, cloudApp);
}

} // namespace
} // namespace scrivlet
