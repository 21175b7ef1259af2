// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG export of a 5K capture (5120 × 2880 pixels at two pixels per point) with 200 marks of
// every kind and a drop shadow: the rendering at the full pixels ("kDisableAutoScalingKey" on),
// which should take under 150 ms, and also at the point size (the default, a quarter of the
// pixels); and the encoding, set beside Qt's default PNG writer and the zlib levels of both.
//
// The picture looks like a screenshot rather than noise: a desktop gradient, windows with title
// bars, text and buttons, and one photograph-like area, since that is what PNG compression meets
// in practice. At the end it prints the render time, the encode times and file sizes, and the
// fastest zlib level whose file stays within 10 % of the default's; and the whole export, render
// and encode, right after a change and repeated, each with its encode time (goal: under 300 ms),
// beside the JPEG encode and the way JPEG was written before.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/export/ExportRenderer.h"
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
#include "platform/formats/image/ImageWriter.h"
#include "platform/formats/image/PngWriter.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace scrivlet;

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;
constexpr int kMarks = 200;

QImage screenshot()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient desktop(0, 0, kWidth, kHeight);
    desktop.setColorAt(0, QColor(40, 70, 120));
    desktop.setColorAt(1, QColor(150, 90, 140));
    p.fillRect(image.rect(), desktop);

    std::mt19937 rng(11);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    p.setFont(font);
    const QRect windows[] = {{160, 140, 2400, 1600},
                             {1900, 600, 2600, 1800},
                             {300, 1500, 1700, 1200},
                             {3300, 200, 1600, 1000}};
    for (const QRect& w : windows) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 236, 236));
        p.drawRoundedRect(w, 20, 20);
        p.setBrush(QColor(215, 215, 220));
        p.drawRect(w.left(), w.top(), w.width(), 56);
        p.setBrush(Qt::white);
        const QRect content = w.adjusted(24, 80, -24, -24);
        p.drawRect(content);
        p.setPen(QColor(30, 30, 30));
        const char* words[] = {"export", "picture", "shadow", "marks",   "the", "of",  "window",
                               "render", "pixels",  "points", "capture", "a",   "and", "to"};
        for (int y = content.top() + 40; y < content.bottom() - 20; y += 38) {
            QString line;
            const int count = 6 + int(rng() % 14);
            for (int i = 0; i < count; ++i)
                line += QString::fromLatin1(words[rng() % std::size(words)]) + QLatin1Char(' ');
            p.drawText(content.left() + 30, y, line);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 122, 255));
        p.drawRoundedRect(content.right() - 260, content.bottom() - 90, 220, 60, 10, 10);
    }
    // A photograph: smooth colour with grain.
    const QRect photo(2200, 1700, 1400, 900);
    for (int y = photo.top(); y < photo.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = photo.left(); x < photo.right(); ++x) {
            const int grain = int(rng() % 24);
            line[x] = qRgb((x / 9 + grain) & 255, (y / 5 + grain) & 255, (x + y) / 14 % 256);
        }
    }
    return image;
}

std::shared_ptr<Graphic> makeMark(int i, std::mt19937& rng, Size canvas)
{
    std::uniform_real_distribution<double> x(40, canvas.width - 340);
    std::uniform_real_distribution<double> y(40, canvas.height - 340);
    std::uniform_real_distribution<double> extent(20, 300);
    const Point a(x(rng), y(rng));
    const Point b = a + Point(extent(rng), extent(rng));
    const GraphicClass* kinds[] = {
        &ArrowNormal::descriptor(), &ArrowLine::descriptor(), &ShapeRectangle::descriptor(),
        &ShapeCircle::descriptor(), &Pen::descriptor(),       &Text::descriptor()};
    const GraphicClass* kind = kinds[i % std::size(kinds)];
    // A few highlights and pixelated areas among them, as real captures have.
    if (i % 40 == 7)
        kind = i % 80 == 7 ? &OverlayRectangle::descriptor() : &OverlayCircle::descriptor();
    else if (i % 25 == 3)
        kind = &Pixelate::descriptor();
    auto g = kind->create(a);
    if (kind == &Pen::descriptor()) {
        std::normal_distribution<double> step(0, 3);
        Point p = a;
        for (int k = 1; k < 200; ++k) {
            p += Point(2 + step(rng), step(rng));
            g->resizeByMovingHandle(-1, {}, p);
        }
    } else if (kind == &Text::descriptor()) {
        static_cast<Text*>(g.get())->setContents(QStringLiteral("Look here: %1").arg(i));
    } else {
        g->resizeByMovingHandle(kind->creationSizingHandle, b - a, b);
    }
    return g;
}

struct Fixture {
    Fixture()
    {
        Graphic::registerDefaults(UserDefaults::standard());
        image = std::make_unique<Image>(Picture::fromPixels(screenshot(), 2), &pool);
        image->setHasShadow(true);
        // Ready long before anyone exports, as in the editor.
        image->pixelatedImage();
        std::mt19937 rng(5);
        const Size canvas = image->image().pointSize();
        for (int i = 0; i < kMarks; ++i) {
            auto g = makeMark(i, rng, canvas);
            marks.insert(marks.begin() + qsizetype(g->proposedIndexInGraphics(marks)), g);
        }
        const auto picture = ExportRenderer::render(*image, marks, true, true);
        rendered = picture->pixels();
    }

    WorkerPool pool;
    std::unique_ptr<Image> image;
    GraphicList marks;
    QImage rendered;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// File size of each encoder, by benchmark name.
std::map<std::string, qint64>& sizes()
{
    static std::map<std::string, qint64> s;
    return s;
}

// range(0): 1 with "kDisableAutoScalingKey" on (the full 5K pixels), 0 at the point size (the
// default).
void render(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool fullPixels = state.range(0) != 0;
    QSize size;
    for (auto _ : state) {
        auto picture = ExportRenderer::render(*f.image, f.marks, true, fullPixels);
        size = picture ? picture->pixels().size() : QSize();
        benchmark::DoNotOptimize(picture);
    }
    state.SetLabel(QStringLiteral("%1 x %2 px").arg(size.width()).arg(size.height()).toStdString());
}

// The same render right after every mark moved (so nothing drawn before is kept), at the full
// pixels: what the first export after an edit costs.
void renderAfterChange(benchmark::State& state)
{
    Fixture& f = fixture();
    double step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& g : f.marks)
            g->translateWithDelta({step, 0}, {});
        step = -step;
        state.ResumeTiming();
        auto picture = ExportRenderer::render(*f.image, f.marks, true, true);
        benchmark::DoNotOptimize(picture);
    }
}

// The whole PNG export at the full pixels, render and encode: right after every mark moved
// (range(0) 1), and repeated with nothing changed (0). The encode's share is its own counter.
void exportPng(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool afterChange = state.range(0) != 0;
    double step = 1;
    double encodeMs = 0;
    for (auto _ : state) {
        if (afterChange) {
            state.PauseTiming();
            for (const auto& g : f.marks)
                g->translateWithDelta({step, 0}, {});
            step = -step;
            state.ResumeTiming();
        }
        const auto picture = ExportRenderer::render(*f.image, f.marks, true, true);
        const double start = bench::wallMs();
        const auto bytes =
            ImageWriter::encode(picture->pixels(), picture->pointSize(), ImageFileType::Png);
        encodeMs += bench::wallMs() - start;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["encode_ms"] = encodeMs / double(state.iterations());
}

void encodeOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes =
            ImageWriter::encode(f.rendered, f.image->image().pointSize(), ImageFileType::Png);
        size = bytes ? bytes->size() : 0;
    }
    sizes()["encode/ours"] = size;
}

void encodeJpeg(benchmark::State& state)
{
    Fixture& f = fixture();
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes =
            ImageWriter::encode(f.rendered, f.image->image().pointSize(), ImageFileType::Jpeg);
        size = bytes ? bytes->size() : 0;
    }
    sizes()["encode/jpeg"] = size;
}

// JPEG as it was written before JpegWriter: the picture painted over white into a bitmap of its
// own, then Qt's writer at the same quality, on one thread. The anchor of encode/jpeg.
void encodeJpegQt(benchmark::State& state)
{
    Fixture& f = fixture();
    qint64 size = 0;
    for (auto _ : state) {
        QImage flat(f.rendered.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        {
            QPainter painter(&flat);
            painter.drawImage(0, 0, f.rendered);
        }
        flat.setColorSpace(QColorSpace::SRgb);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(ImageWriter::kJpegQuality);
        writer.write(flat);
        size = bytes.size();
    }
    sizes()["encode/jpeg_qt"] = size;
}

// Our PNG writer at each zlib level, to choose the export's.
void encodePng(benchmark::State& state)
{
    Fixture& f = fixture();
    const int level = int(state.range(0));
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes = PngWriter::encode(f.rendered, 5669, 5669, nullptr, level);
        size = bytes ? bytes->size() : 0;
    }
    sizes()["encode/png/" + std::to_string(level)] = size;
}

// Qt's PNG writer at a zlib level (or its default for -1), on the same bitmap.
void encodeQt(benchmark::State& state)
{
    Fixture& f = fixture();
    const int level = int(state.range(0));
    QImage pixels = f.rendered;
    pixels.setColorSpace(QColorSpace::SRgb);
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Qt's PNG quality q gives the zlib level (100 - q) × 9 / 91.
        if (level >= 0)
            writer.setQuality(100 - (level * 91 + 8) / 9);
        writer.write(pixels);
        size = bytes.size();
    }
    sizes()["encode/qt/" + std::to_string(level)] = size;
}

} // namespace

BENCHMARK(render)->Name("render")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(renderAfterChange)
    ->Name("render after a change")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(exportPng)
    ->Name("export")
    ->ArgName("after_change")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
// Three runs each: a single one of these seconds-long encodings wanders too much to rank the
// levels.
BENCHMARK(encodeOurs)->Name("encode/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(encodeJpeg)->Name("encode/jpeg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(encodeJpegQt)->Name("encode/jpeg_qt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(encodePng)
    ->Name("encode/png")
    ->DenseRange(1, 6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(encodeQt)
    ->Name("encode/qt")
    ->Arg(-1)
    ->DenseRange(1, 9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

namespace {

// The figures beside the goal and the alternatives, after the table.
void summarize(const scrivlet::bench::SummaryReporter& reporter)
{
    const auto& ms = reporter.milliseconds;
    const auto& bytes = sizes();
    std::printf("\nPNG export of %d x %d pixels with %d marks and a shadow\n",
                fixture().rendered.width(), fixture().rendered.height(), kMarks);
    if (ms.count("render/1"))
        std::printf("%-58s%8.1f ms (goal: under 150 ms)\n", "render:", ms.at("render/1"));
    if (ms.count("render/0"))
        std::printf("%-58s%8.1f ms\n",
                    QStringLiteral("render at the point size (the default, %1 x %2):")
                        .arg(kWidth / 2 + 8)
                        .arg(kHeight / 2 + 8)
                        .toUtf8()
                        .constData(),
                    ms.at("render/0"));
    const auto line = [&](const std::string& name, const char* label) {
        if (!ms.count(name) || !bytes.count(name))
            return;
        std::printf("%-58s%8.1f ms  %10lld bytes\n", label, ms.at(name),
                    static_cast<long long>(bytes.at(name)));
    };
    line("encode/ours",
         ("encode (ours, level " + std::to_string(ImageWriter::kPngLevel) + "):").c_str());
    line("encode/jpeg",
         ("encode (JPEG, quality " + std::to_string(ImageWriter::kJpegQuality) + "):").c_str());
    line("encode/jpeg_qt", "encode (JPEG as before: over white, then Qt's writer):");
    line("encode/qt/-1", "encode (Qt default, 6):");
    for (const auto& [name, label] :
         {std::pair{"export/after_change:1", "export after a change (render + encode):"},
          std::pair{"export/after_change:0", "export repeated (render + encode):"}}) {
        if (!ms.count(name))
            continue;
        std::printf("%-58s%8.1f ms (goal: under 300 ms)", label, ms.at(name));
        const auto counters = reporter.counters.find(name);
        if (counters != reporter.counters.end() && counters->second.count("encode_ms"))
            std::printf(", of which encode %.1f ms", counters->second.at("encode_ms"));
        std::printf("\n");
    }
    const std::string defaultName = "encode/qt/-1";
    std::string fastest;
    for (int level = 1; level <= 9; ++level) {
        const std::string name = "encode/qt/" + std::to_string(level);
        if (!bytes.count(defaultName) || !bytes.count(name) || !ms.count(name))
            continue;
        const bool small = bytes.at(name) <= bytes.at(defaultName) * 11 / 10;
        if (small && (fastest.empty() || ms.at(name) < ms.at(fastest)))
            fastest = name;
    }
    if (!fastest.empty())
        line(fastest, ("encode (Qt, fastest within 10 % of the default: " +
                       fastest.substr(fastest.rfind('/') + 1) + "):")
                          .c_str());
    std::printf("\nQt's writer by zlib level:\n");
    for (int level = 1; level <= 9; ++level)
        line("encode/qt/" + std::to_string(level),
             ("  level " + std::to_string(level) + ":").c_str());
    std::printf("our writer by zlib level:\n");
    for (int level = 1; level <= 6; ++level)
        line("encode/png/" + std::to_string(level),
             ("  level " + std::to_string(level) + ":").c_str());
}

[[maybe_unused]] const bool registered = scrivlet::bench::setProgram({
    .prepare =
        [] {
            fixture(); // made before timing starts
            return true;
        },
    .summarize = summarize,
});

} // namespace
