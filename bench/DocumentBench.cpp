// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and opening a large document: a 5120 × 2880 capture (a 5K display at 2x) under 1,000
// marks of every kind. Prints the median of several runs for save (document to bytes) and open
// (bytes to a rebuilt document), the file size, and how much of the save is the picture's PNG
// encoding. Goal: save and open each under 300 ms. The picture is read from the PNG the capture
// tool writes, as the program opens a capture.
//
// Then how saving grows: 250, 1,000, 4,000 and 16,000 marks over a small picture (so the marks
// are what is measured), each beside the 250-mark save scaled up, and one pen of 50,000, 100,000
// and 300,000 points beside the 50,000-point save scaled up. Wall and processor time, the median
// of several runs, the sizes measured in turn so that a busy machine slows them alike. Goal:
// linear growth (the time per mark or point stays flat) and the long pen well under a second.
//
// Opening is timed, wall and processor time; then the picture's decoding alone, opaque and with
// transparency, in turn with Qt's reader alone (the anchor, how pictures were read before the
// picture reader's own decoder). Goal: the open under 200 ms.
#include "DocumentBenchSupport.h"
#include "model/content/ImageArchive.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/formats/image/DensityReader.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/image/PngWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <vector>

using namespace scrivlet;

namespace {

Document::GraphicList mixedMarks(int count)
{
    const std::function<std::shared_ptr<Graphic>(Point)> kinds[] = {
        [](Point p) { return ArrowNormal::descriptor().create(p); },
        [](Point p) { return ArrowLine::descriptor().create(p); },
        [](Point p) { return ShapeRectangle::descriptor().create(p); },
        [](Point p) { return ShapeCircle::descriptor().create(p); },
        [](Point p) { return OverlayRectangle::descriptor().create(p); },
        [](Point p) { return OverlayCircle::descriptor().create(p); },
        [](Point p) {
            auto pen = Pen::descriptor().create(p);
            std::vector<Point> points;
            for (int i = 0; i < 60; ++i)
                points.push_back(p + Point(i * 3.5, (i % 7) * 4.25));
            static_cast<Pen&>(*pen).setPoints(points);
            return pen;
        },
        [](Point p) { return Pixelate::descriptor().create(p); },
        [](Point p) {
            auto text = Text::descriptor().create(p);
            static_cast<Text&>(*text).setContents(QStringLiteral("Look here: this changed"));
            return text;
        },
    };
    Document::GraphicList marks;
    for (int i = 0; i < count; ++i) {
        const Point at(40 + (i * 97) % 2400, 40 + (i * 53) % 1300);
        auto mark = kinds[i % 9](at);
        HandleArray h = mark->handles();
        for (int k = 0; k < mark->numberOfHandles(); ++k) {
            const int row = k / 2;
            h[size_t(k)] = at + Point(30 * (k % 2) + k, 20 * row + k);
        }
        mark->setHandles(h);
        marks.push_back(std::move(mark));
    }
    return marks;
}

// Ours and the anchor timed in turn, `runs` times each, with no warm-up: `ours` and `anchor`.
bench::Alternation alternating(int runs, const std::function<void()>& ours,
                               const std::function<void()>& anchor)
{
    return bench::alternate(runs, ours, anchor, bench::WarmUp::None);
}

void printSides(const char* what, const bench::Alternation& t)
{
    std::printf("%s: ours %.1f ms wall, %.1f ms processor; anchor (Qt's reader) %.1f ms wall, "
                "%.1f ms processor; ratio %.2f wall, %.2f processor\n",
                what, t.ours.wallMs, t.ours.processorMs, t.anchor.wallMs, t.anchor.processorMs,
                t.wallRatio(), t.processorRatio());
}

// The PNG of a 5K capture with a transparent margin, as a window capture with its shadow has.
QByteArray transparentCapturePng()
{
    QImage pixels = bench::screenLikeCapture().pixels().copy();
    QPainter p(&pixels);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, pixels.width(), 120), QColor(0, 0, 0, 60));
    p.fillRect(QRect(0, pixels.height() - 120, pixels.width(), 120), Qt::transparent);
    p.end();
    return *PngWriter::encode(pixels, 5669, 5669);
}

// The anchor of reading a picture: Qt's reader alone, with the density read as the picture
// reader reads it (how pictures were read before the picture reader had a decoder of its own).
Picture readWithQtAlone(const QByteArray& png)
{
    QByteArray copy = png;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(PictureReader::kMaxDecodedMegabytes);
    QImage pixels = reader.read();
    const Density dpi = DensityReader::read(png).value_or(Density{});
    const Size points(pixels.width() * 72.0 / dpi.x, pixels.height() * 72.0 / dpi.y);
    return Picture(std::move(pixels), points);
}

void printPictureDecoding(const QByteArray& opaquePng, int runs)
{
    const QByteArray transparentPng = transparentCapturePng();
    for (const auto& [name, png] : {std::pair{"decode, opaque 5K picture", opaquePng},
                                    std::pair{"decode, 5K picture with alpha", transparentPng}}) {
        printSides(name, alternating(
                             runs,
                             [&png = png] {
                                 if (!PictureReader::readData(png).ok())
                                     std::fprintf(stderr, "the picture did not decode\n");
                             },
                             [&png = png] {
                                 if (readWithQtAlone(png).isNull())
                                     std::fprintf(stderr, "the picture did not decode\n");
                             }));
    }
}

Document::GraphicList longPen(int points)
{
    auto pen = Pen::descriptor().create(Point(10, 10));
    std::vector<Point> path;
    path.reserve(size_t(points));
    for (int i = 0; i < points; ++i) {
        const int row = i / 4000;
        path.push_back(Point(10 + (i % 4000) * 0.25, 10 + row * 1.5 + (i % 7) * 0.125));
    }
    static_cast<Pen&>(*pen).setPoints(path);
    return {pen};
}

// A document of `marks` over a 400 × 300 picture, ready to save.
std::unique_ptr<Document> documentOf(WorkerPool& pool, const Document::GraphicList& marks)
{
    auto doc = std::make_unique<Document>(&pool);
    QImage pixels(400, 300, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    bench::openCapture(*doc, Picture::fromPixels(pixels), pool,
                       QStringLiteral("/captures/Marks.png"));
    IndexSet at;
    for (size_t i = 0; i < marks.size(); ++i)
        at.add(i);
    doc->insertGraphics(marks, at);
    return doc;
}

// One row of a growth table: a document of `count` marks or points.
struct Growth {
    int count = 0;
    std::unique_ptr<Document> doc;
    std::vector<bench::Times> times;
    qsizetype bytes = 0;
};

// Saves each document `runs` times, one after the other in turn, and prints the medians with
// the time per `unit` beside the first row's.
void printGrowth(std::vector<Growth>& rows, int runs, const char* unit)
{
    bench::inTurn(runs, int(rows.size()), bench::Order::Same, [&rows](int side) {
        Growth& row = rows[size_t(side)];
        row.times.push_back(bench::timed([&row] {
            Error error;
            row.bytes =
                row.doc->dataOfType(Document::typeName, &error).value_or(QByteArray()).size();
        }));
        return true;
    });
    double anchor = 0;
    for (Growth& row : rows) {
        if (row.bytes == 0) {
            std::printf("%7d %s: the document could not be saved\n", row.count, unit);
            continue;
        }
        const bench::Times m = bench::median(row.times);
        const double perUnit = 1000 * m.processorMs / row.count;
        if (anchor == 0)
            anchor = perUnit;
        std::printf("%7d %s: %7.1f ms wall, %7.1f ms processor (%5.2f us a %s, %.2fx the first "
                    "row's), %lld bytes\n",
                    row.count, unit, m.wallMs, m.processorMs, perUnit, unit, perUnit / anchor,
                    static_cast<long long>(row.bytes));
    }
}

void printSaveGrowth(WorkerPool& pool)
{
    std::printf("\nsave time by marks (400 x 300 picture), median of 5 runs:\n");
    std::vector<Growth> marks;
    for (const int count : {250, 1000, 4000, 16000})
        marks.push_back({count, documentOf(pool, mixedMarks(count)), {}, 0});
    printGrowth(marks, 5, "mark");

    std::printf("\nsave time of one pen stroke by points, median of 5 runs:\n");
    std::vector<Growth> pens;
    for (const int count : {50000, 100000, 300000})
        pens.push_back({count, documentOf(pool, longPen(count)), {}, 0});
    printGrowth(pens, 5, "point");
}

} // namespace

int main(int argc, char** argv)
{
    bench::DocumentBenchSetting setting(argc, argv);
    bench::IdlePool& pool = setting.pool;
    constexpr int kRuns = 5;

    Document doc(&pool);
    // Read from the file the capture tool wrote, as the program opens a capture.
    const PictureReadResult capture = PictureReader::readData(
        *PngWriter::encode(bench::screenLikeCapture().pixels(), 5669, 5669));
    bench::openCapture(doc, capture.picture, pool, QStringLiteral("/captures/Big.png"));
    const Document::GraphicList marks = mixedMarks(1000);
    IndexSet at;
    for (size_t i = 0; i < marks.size(); ++i)
        at.add(i);
    doc.insertGraphics(marks, at);

    QByteArray bytes;
    const double saveMs = bench::medianMs(kRuns, [&] {
        Error error;
        bytes = doc.dataOfType(Document::typeName, &error).value_or(QByteArray());
    });
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "the document could not be saved\n");
        return 1;
    }
    // The picture's part of the save: its PNG, as the picture archive writes it, and Qt's own
    // writer for comparison.
    qsizetype pngBytes = 0;
    const double pngMs = bench::medianMs(kRuns, [&] {
        pngBytes = PngWriter::encode(doc.image()->image().pixels(), 5669, 5669)->size();
    });
    qsizetype qtBytes = 0;
    const double qtPngMs = bench::medianMs(kRuns, [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(doc.image()->image().pixels());
        qtBytes = png.size();
    });
    const double pictureArchiveMs =
        bench::medianMs(kRuns, [&] { ImageArchive::archive(*doc.image()); });

    std::vector<bench::Times> opens;
    for (int i = 0; i < 2 * kRuns + 1; ++i) {
        opens.push_back(bench::timed([&] {
            Document read(&pool);
            Error error;
            if (!read.readFromData(bytes, Document::typeName, &error) ||
                read.graphics().size() != 1000)
                std::fprintf(stderr, "the document did not read back: %s\n",
                             qPrintable(error.failureReason));
        }));
    }
    const bench::Times open = bench::median(opens);

    std::printf("document: 5120 x 2880 picture, 1000 marks, median of %d runs\n", kRuns);
    std::printf("save: %.1f ms (picture archive %.1f ms; the capture's own PNG is stored, where "
                "encoding the picture would take %.1f ms)\n",
                saveMs, pictureArchiveMs, pngMs);
    std::printf("open: %.1f ms wall, %.1f ms processor\n", open.wallMs, open.processorMs);
    printPictureDecoding(*PngWriter::encode(doc.image()->image().pixels(), 5669, 5669),
                         2 * kRuns + 1);
    std::printf("the picture alone: our PNG %.1f ms (%lld bytes), Qt's PNG writer %.1f ms (%lld "
                "bytes)\n",
                pngMs, static_cast<long long>(pngBytes), qtPngMs, static_cast<long long>(qtBytes));
    std::printf("file size: %lld bytes\n", static_cast<long long>(bytes.size()));
    std::printf("(%s)\n", bench::loadText().c_str());
    printSaveGrowth(pool);
    if (qEnvironmentVariableIsSet("SCRIVLET_BENCH_KEEP")) {
        QFile out(qEnvironmentVariable("SCRIVLET_BENCH_KEEP"));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
    return 0;
}
