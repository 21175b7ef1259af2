// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/DropView.h"

#include "support/LogCapture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

class DropViewTest : public ::testing::Test {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The file goes in the test's temporary directory. If it cannot be opened, the test fails
        // but the path is still returned.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray png()
    {
        // A 3 x 2 red PNG encoded in memory. One test compares kept bytes with a fresh call, which
        // relies on the same image encoding to the same bytes each time.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }
    static std::unique_ptr<QMimeData> files(const QStringList& paths)
    {
        // Builds drag data holding one local-file URL per path; an empty list gives an empty URL
        // list.
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    QTemporaryDir dir;
    std::vector<std::pair<QStringList, InputType>> opened;
    // Every open request the view makes is recorded as its paths and input type.
    DropView view{[this](const QStringList& paths, InputType type) {
        opened.push_back({paths, type});
    }};
};

} // namespace

TEST_F(DropViewTest, PicturesAreAcceptedAndEverythingElseRefused)
{
    const QString shot = writeFile("shot.png", png());
    // Named .txt, but a picture inside: the type comes from the name first, so it is text.
    const QString text = writeFile("notes.txt", "hello");
    // A file with no extension whose bytes are not a picture.
    const QString unknown = writeFile("blob", QByteArray("\x01\x02\x03\x04", 4));
    auto image = std::make_unique<QMimeData>();
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl("https://example.test/a.png")});
    auto plain = std::make_unique<QMimeData>();
    plain->setText("just text");

    // Each case pairs drag data with whether the drag started in this program, and the action
    // expected.
    const struct {
        const char* what;
        const QMimeData* data;
        bool fromUs;
        Qt::DropAction expected;
    } cases[] = {
        {"an image file", files({shot}).release(), false, Qt::CopyAction},
        {"two image files", files({shot, shot}).release(), false, Qt::CopyAction},
        {"a text file", files({text}).release(), false, Qt::IgnoreAction},
        {"an image and a text file", files({shot, text}).release(), false, Qt::IgnoreAction},
        {"a file of unknown type", files({unknown}).release(), false, Qt::IgnoreAction},
        {"an empty list of files", files({}).release(), false, Qt::CopyAction},
        {"picture data", image.get(), false, Qt::CopyAction},
        {"a web address", web.get(), false, Qt::IgnoreAction},
        {"text", plain.get(), false, Qt::IgnoreAction},
        {"our own picture", image.get(), true, Qt::IgnoreAction},
        {"our own file", files({shot}).release(), true, Qt::IgnoreAction},
        {"nothing", nullptr, false, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DropView::dragOperation(c.data, c.fromUs), c.expected) << c.what;
        // Deletes only the released file lists; the objects owned by unique_ptrs are skipped.
        if (c.data != image.get() && c.data != web.get() && c.data != plain.get())
            delete c.data;
    }
}

TEST_F(DropViewTest, DroppedFilesOpenAsTheyAreWithTheDroppedInputType)
{
    // The space in the name checks that the path reaches the callback unchanged rather than
    // URL-encoded.
    const QString shot = writeFile("a b.png", png());
    auto data = files({shot});
    EXPECT_TRUE(view.performDragOperation(data.get()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringList{shot});
    EXPECT_EQ(opened[0].second, InputType::Dropped);
}

TEST_F(DropViewTest, DroppedPictureDataOpensAsANewPngCapture)
{
    // Covers raw PNG bytes and generic image data. Each pass clears what the earlier one opened.
    for (const bool asPng : {true, false}) {
        opened.clear();
        QMimeData data;
        if (asPng)
            data.setData("image/png", png());
        else
            data.setImageData(QImage(4, 3, QImage::Format_RGB32));
        ASSERT_TRUE(view.performDragOperation(&data));
        ASSERT_EQ(opened.size(), 1u);
        const QString path = opened[0].first.value(0);
        EXPECT_TRUE(path.endsWith(".png"));
        EXPECT_EQ(opened[0].second, InputType::Dropped);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("\x89PNG")) << "the file is the PNG its name says";
        if (asPng) {
            // PNG input is written out byte for byte rather than decoded and encoded again.
            EXPECT_EQ(bytes, png()) << "PNG data is kept as it came";
        }
        EXPECT_FALSE(QImage::fromData(bytes).isNull());
        // The written capture is the test's to remove.
        QFile::remove(path);
    }
}

TEST_F(DropViewTest, UnreadableOrUnknownDataFailsWithItsLogLine)
{
    // Captures log lines from here on. The first check expects exactly one line.
    test::LogCapture log;
    QMimeData text;
    text.setText("x");
    EXPECT_FALSE(view.performDragOperation(&text));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.texts(), QStringList({"Error performDragOperation"}));

    QMimeData empty;
    // An empty PNG entry and image data that does not decode. The view gets no picture, logs a
    // different line from the text-only case, and opens nothing.
    empty.setData("image/png", QByteArray("", 0));
    empty.setData("application/x-qt-image", QByteArray("not an image"));
    EXPECT_FALSE(view.performDragOperation(&empty));
    EXPECT_TRUE(log.contains("Error: performDragOperation pasteboardData == nil"));
    EXPECT_TRUE(opened.empty());
}
