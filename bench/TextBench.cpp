// SPDX-License-Identifier: GPL-3.0-or-later
// What laying text out costs at the bounds of what a text may hold (TextLimits), for the kinds of
// text that are dearest to lay out, each beside ordinary words of the same length (the anchor):
//
// - fitting one text to its contents (Text::setSizeToMatchContents) as long as a text may be,
//   unwrapped (a text read from a file before its first edit) and wrapped at the narrowest width
//   at the smallest size (the most lines), with the shaping passes a fit takes;
// - opening a document through the document reader (reading it, then the fitting of its texts
//   that follows at the next turn of the event loop) that holds as much text of the kind as a
//   document may, in one text and in many short ones. Goal: every open under a second;
// - exporting 2,000 texts of 1,000 characters, with their outline (how new texts start) and
//   without;
// - exporting one outlined text as long as a text may hold, at the smallest size, wrapped at
//   1,000 points: some hundreds of lines in one outline.
//
// And the text that once froze the program at every start, now beyond what a text may hold: a
// letter under 29,999 accents, fitted beside 30,000 letters.
#include "BenchMain.h"
#include "BenchSupport.h"
#include "TextKinds.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/document/DocumentLimits.h"
#include "model/export/Export.h"
#include "model/export/ExportRenderer.h"
#include "model/marks/Text.h"
#include "model/text/TextLayout.h"
#include "model/text/TextLimits.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace scrivlet;
using scrivlet::bench::TextKind;
using scrivlet::bench::textKinds;

namespace {

enum class Wrapping {
    // No width yet: one line per paragraph.
    Unwrapped,
    // The narrowest width, at the smallest size.
    Narrowest,
};

const char* nameOf(Wrapping wrapping)
{
    return wrapping == Wrapping::Unwrapped ? "unwrapped" : "narrowest";
}

std::shared_ptr<Text> makeText(const QString& contents, Wrapping wrapping, Point at = {20, 20})
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create(at));
    text->setContents(contents);
    if (wrapping == Wrapping::Narrowest) {
        text->setFontSize(Text::minimumFontSize);
        text->setTextContainerWidth(0);
    }
    return text;
}

// The layout keeps the last text it shaped; laying out another one first makes the next
// measurement start from nothing, as it does for a text just read.
void forgetLastLayout()
{
    TextLayout::shared().measure(QStringLiteral("another text"), TextFormat{}, 100);
}

bench::IdlePool& pool()
{
    static bench::IdlePool idle;
    return idle;
}

std::unique_ptr<Document> documentWith(const GraphicList& marks)
{
    auto doc = std::make_unique<Document>(&pool());
    QImage pixels(2000, 1500, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    doc->setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool()));
    doc->commonSetupForURL(QStringLiteral("/captures/Texts.png"), InputType::AreaSnapshot);
    IndexSet at;
    for (size_t i = 0; i < marks.size(); ++i)
        at.add(i);
    doc->insertGraphics(marks, at);
    return doc;
}

// Shaping passes per fit, by benchmark name.
std::map<std::string, qint64>& shapingsPerFit()
{
    static std::map<std::string, qint64> counts;
    return counts;
}

void fit(benchmark::State& state, const std::string& key, const QString& contents,
         Wrapping wrapping)
{
    qint64 shapings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto text = makeText(contents, wrapping);
        forgetLastLayout();
        const qint64 before = TextLayout::shared().shapingCount();
        state.ResumeTiming();
        text->setSizeToMatchContents();
        state.PauseTiming();
        shapings = TextLayout::shared().shapingCount() - before;
        text.reset();
        state.ResumeTiming();
    }
    shapingsPerFit()[key] = shapings;
    state.SetLabel(std::to_string(shapings) + " shaping pass(es) a fit");
}

// Reads the document and lets its texts fit themselves.
void open(benchmark::State& state, const QByteArray& saved, size_t marks)
{
    for (auto _ : state) {
        state.PauseTiming();
        forgetLastLayout();
        auto doc = std::make_unique<Document>(&pool());
        state.ResumeTiming();
        Error error;
        if (!doc->readFromData(saved, Document::typeName, &error) ||
            doc->graphics().size() != marks) {
            state.SkipWithError(qPrintable(error.failureReason));
            return;
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// A document of the marks, saved; empty when it could not be.
QByteArray saved(const GraphicList& marks)
{
    auto doc = documentWith(marks);
    QCoreApplication::processEvents();
    Error error;
    return doc->dataOfType(Document::typeName, &error).value_or(QByteArray());
}

constexpr int kExportedTexts = 2000;
constexpr qsizetype kExportedLength = 1000;

struct ExportFixture {
    std::unique_ptr<Image> image;
    GraphicList texts;
};

ExportFixture exportFixture(bool outlined)
{
    ExportFixture f;
    QImage pixels(2000, 1500, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(90, 120, 160));
    f.image = std::make_unique<Image>(Picture::fromPixels(pixels), &pool());
    const QString words = textKinds()[0].make(kExportedLength);
    for (int i = 0; i < kExportedTexts; ++i) {
        // Each its own text, so no layout is shared.
        const QString contents = QString::number(i) + words.left(kExportedLength - 6);
        auto text = makeText(contents.leftJustified(kExportedLength, u'.'), Wrapping::Unwrapped,
                             Point(20 + (i * 37) % 1500, 60 + (i * 53) % 1400));
        text->setFontSize(20);
        text->setTextContainerWidth(400);
        text->setHasOutline(outlined);
        text->setSizeToMatchContents();
        f.texts.push_back(text);
    }
    return f;
}

void exportTexts(benchmark::State& state, bool outlined)
{
    ExportFixture f = exportFixture(outlined);
    double step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Moved, so nothing drawn before is kept.
        for (const auto& text : f.texts)
            text->translateWithDelta({step, 0}, {});
        step = -step;
        state.ResumeTiming();
        auto picture = ExportRenderer::render(*f.image, f.texts, true, false);
        benchmark::DoNotOptimize(picture);
    }
}

const std::string longOutlinedName =
    "export/one outlined text of " + std::to_string(DocumentLimits::kMaxTextSize) + " units";

void exportLongOutlinedText(benchmark::State& state)
{
    ExportFixture f;
    QImage pixels(1200, 800, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(90, 120, 160));
    f.image = std::make_unique<Image>(Picture::fromPixels(pixels), &pool());
    auto text = makeText(textKinds()[0].make(DocumentLimits::kMaxTextSize), Wrapping::Unwrapped);
    text->setFontSize(Text::minimumFontSize);
    text->setTextContainerWidth(1000);
    text->setHasOutline(true);
    text->setSizeToMatchContents();
    f.texts.push_back(text);
    double step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        text->translateWithDelta({step, 0}, {});
        step = -step;
        state.ResumeTiming();
        auto picture = ExportRenderer::render(*f.image, f.texts, true, false);
        benchmark::DoNotOptimize(picture);
    }
    state.SetLabel(std::to_string(text->numberOfLines()) + " lines");
}

std::string name(const char* what, const char* kind, Wrapping wrapping)
{
    return std::string(what) + "/" + kind + "/" + nameOf(wrapping);
}

// The documents opened: as much text as a document holds, in one text, for every kind and
// wrapping, and in short texts for the dearest kind.
struct OpenCase {
    std::string name;
    QByteArray bytes;
    size_t marks = 0;
    // The case of ordinary words it is set beside.
    std::string anchor;
};

std::vector<OpenCase>& openCases()
{
    static std::vector<OpenCase> cases;
    return cases;
}

const std::string accentsName = "fit/a letter under 29999 accents/unwrapped";
const std::string lettersName = "fit/30000 letters/unwrapped";

bool prepare()
{
    Graphic::registerDefaults(UserDefaults::standard());
    Export::registerDefaults();
    constexpr qsizetype length = DocumentLimits::kMaxTextSize;
    static_assert(length <= TextLimits::kMaxSize);
    for (const TextKind& kind : textKinds()) {
        const QString contents = kind.make(length);
        if (const QString excess = TextLimits::excess(contents); !excess.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", kind.name, qPrintable(excess));
            return false;
        }
        for (const Wrapping wrapping : {Wrapping::Unwrapped, Wrapping::Narrowest}) {
            const std::string key = name("fit", kind.name, wrapping);
            benchmark::RegisterBenchmark(key.c_str(), fit, key, contents, wrapping)
                ->Unit(benchmark::kMillisecond);
            openCases().push_back({name("open", kind.name, wrapping),
                                   saved({makeText(contents, wrapping)}), 1,
                                   name("open", "words", wrapping)});
        }
    }
    // As many short texts, each its own so none is shaped for another: words of 64 characters,
    // and one emoji each (a different one in every text).
    const auto place = [](qsizetype i) {
        const qsizetype row = i / 40;
        return Point(20 + double(i % 40) * 45, 20 + double(row) * 40);
    };
    GraphicList notes;
    GraphicList emoji;
    const QString words = textKinds()[0].make(60);
    for (qsizetype i = 0; i < length / 64; ++i)
        notes.push_back(makeText(QString::number(i).rightJustified(4, u'0') + words,
                                 Wrapping::Unwrapped, place(i)));
    for (qsizetype i = 0; i < length / TextLimits::kEmojiSize; ++i)
        emoji.push_back(makeText(QString::fromUcs4(std::array{char32_t(0x1F400 + i)}.data(), 1),
                                 Wrapping::Unwrapped, place(i)));
    const std::string notesName = "open/words/" + std::to_string(notes.size()) + " texts";
    openCases().push_back({notesName, saved(notes), notes.size(), notesName});
    openCases().push_back({"open/emoji/" + std::to_string(emoji.size()) + " texts", saved(emoji),
                           emoji.size(), notesName});
    for (const OpenCase& c : openCases()) {
        if (c.bytes.isEmpty()) {
            std::fprintf(stderr, "%s: the document could not be saved\n", c.name.c_str());
            return false;
        }
        benchmark::RegisterBenchmark(c.name.c_str(), open, c.bytes, c.marks)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [key, contents] :
         {std::pair{accentsName, QStringLiteral("a") + QString(29999, QChar(0x0301))},
          std::pair{lettersName, QString(30000, u'a')}})
        benchmark::RegisterBenchmark(key.c_str(), fit, key, contents, Wrapping::Unwrapped)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export/2000 texts of 1000 characters/outlined", exportTexts, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("export/2000 texts of 1000 characters/plain", exportTexts, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark(longOutlinedName.c_str(), exportLongOutlinedText)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}

void summarize(const bench::SummaryReporter& reporter)
{
    const auto& ms = reporter.milliseconds;
    const auto at = [&ms](const std::string& key) {
        const auto it = ms.find(key);
        return it == ms.end() ? -1.0 : it->second;
    };
    std::printf("\nfitting one text of size %lld (ms; shaping passes; ours/words):\n",
                static_cast<long long>(DocumentLimits::kMaxTextSize));
    for (const Wrapping wrapping : {Wrapping::Unwrapped, Wrapping::Narrowest}) {
        const double anchor = at(name("fit", "words", wrapping));
        for (const TextKind& kind : textKinds()) {
            const std::string key = name("fit", kind.name, wrapping);
            std::printf("  %-40s %9.1f ms  %lld pass(es)  %6.1fx\n", key.c_str(), at(key),
                        static_cast<long long>(shapingsPerFit()[key]), at(key) / anchor);
        }
    }
    std::printf("  %-40s %9.1f ms  %lld pass(es)  %6.1fx (beyond what a text may hold)\n",
                accentsName.c_str(), at(accentsName),
                static_cast<long long>(shapingsPerFit()[accentsName]),
                at(accentsName) / at(lettersName));
    std::printf("  %-40s %9.1f ms  %lld pass(es)\n", lettersName.c_str(), at(lettersName),
                static_cast<long long>(shapingsPerFit()[lettersName]));
    std::printf("\nopening a document with as much text as a document holds (goal: under 1000 "
                "ms; ours/words):\n");
    double worst = 0;
    std::string worstName;
    for (const OpenCase& c : openCases()) {
        const double t = at(c.name);
        std::printf("  %-40s %9.1f ms  %6.1fx\n", c.name.c_str(), t, t / at(c.anchor));
        if (t > worst) {
            worst = t;
            worstName = c.name;
        }
    }
    std::printf("  worst: %s, %.1f ms (%s)\n", worstName.c_str(), worst,
                worst < 1000 ? "within the goal" : "BEYOND THE GOAL");
    std::printf("\nexporting %d texts of %lld characters:\n", kExportedTexts,
                static_cast<long long>(kExportedLength));
    for (const char* variant : {"outlined", "plain"}) {
        const std::string key = std::string("export/2000 texts of 1000 characters/") + variant;
        std::printf("  %-40s %9.1f ms\n", variant, at(key));
    }
    std::printf("  %-40s %9.1f ms\n", longOutlinedName.c_str(), at(longOutlinedName));
}

[[maybe_unused]] const bool registered = bench::setProgram({
    .prepare = prepare,
    .summarize = summarize,
});

} // namespace
