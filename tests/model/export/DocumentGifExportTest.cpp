// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/Document.h"

#include "ExportTestSupport.h"
#include "model/content/Video.h"
#include "model/export/VideoExporter.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/formats/media/MovieReader.h"
#include "support/TestMovie.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// A recording document over a short lossless movie, with everything that happens to its export
// written down in order: the notifications, and what each subscriber hears.
class DocumentGifExportTest : public ::testing::Test {
protected:
    DocumentGifExportTest()
    {
        quietFfmpeg();
        Export::registerDefaults();
        m_moviePath = m_dir.filePath(QStringLiteral("Recording.mov"));
        m_movie.size = QSize(32, 24);
        EXPECT_EQ(writeTestMovie(m_moviePath, m_movie), QString());
        EXPECT_TRUE(doc.readVideoFromURL(m_moviePath, InputType::ScreenRecording));
        doc.undoManager().setGroupsByEvent(false);
        // The picture's own background job (its pixelated copy) comes first.
        m_firstGifJob = pool.count();
        for (const QString& name :
             {Document::generatingGIFStartNotification, Document::generatingGIFEndNotification})
            m_tokens.push_back(NotificationCenter::defaultCenter().observe(
                name, &doc, [this, name](const Notification&) {
                    events << name.mid(int(qstrlen("GeneratingGIF")));
                }));
    }

    // Subscribes one listener, named `who` in the record.
    Disposable subscribe(const QString& who)
    {
        return doc.dataSignalOfType(Export::gifType)
            .subscribe({[this, who](const QByteArray& gif) {
                            events << who + ": GIF";
                            gifs.push_back(gif);
                        },
                        [this, who](const Error& e) {
                            events
                                << QStringLiteral("%1: error %2 %3").arg(who, e.domain).arg(e.code);
                        },
                        [this, who] { events << who + ": done"; }});
    }

    // Runs the GIF job held by the pool and hands its events over, as the main thread would.
    void finishJob(size_t i)
    {
        pool.finish(m_firstGifJob + i);
        QCoreApplication::processEvents();
    }

    // A change the undo manager sees: one group.
    void change()
    {
        doc.undoManager().beginUndoGrouping();
        doc.undoManager().endUndoGrouping();
    }

    // Cuts the movie short so making its GIF fails (the Video was made before).
    void breakMovie()
    {
        QFile file(m_moviePath);
        ASSERT_TRUE(file.resize(file.size() / 2));
    }

    // GIF jobs held by the pool so far.
    size_t gifJobs() const { return pool.count() - m_firstGifJob; }

    // First, so the settings go back after everything that could still write them.
    SettingsGuard m_settings{keys::videoExportFileType};
    QTemporaryDir m_dir;
    QString m_moviePath;
    TestMovieSpec m_movie;
    // Before the document: a GIF still waited for when the document goes fails its listeners.
    QStringList events;
    std::vector<QByteArray> gifs;
    ManualPool pool;
    Document doc{&pool};
    size_t m_firstGifJob = 0;
    std::vector<NotificationCenter::Token> m_tokens;
};

TEST_F(DocumentGifExportTest, OverlappingExportsShareOneGifAndTheNextUsesTheCache)
{
    EXPECT_FALSE(doc.isExporting());
    const Disposable first = subscribe(QStringLiteral("first"));
    EXPECT_TRUE(doc.isExporting());
    const Disposable second = subscribe(QStringLiteral("second"));
    EXPECT_EQ(gifJobs(), 1u) << "one GIF for both";
    EXPECT_EQ(events, QStringList{"Start"});

    finishJob(0);
    EXPECT_EQ(events, (QStringList{"Start", "End", "first: GIF", "first: done", "second: GIF",
                                   "second: done"}));
    EXPECT_FALSE(doc.isExporting());
    ASSERT_EQ(gifs.size(), 2u);
    EXPECT_TRUE(gifs[0].startsWith("GIF89a"));
    EXPECT_EQ(gifs[1], gifs[0]);
    EXPECT_EQ(doc.cachedExportData(), gifs[0]);

    // Asked again with no change: the cached GIF at once, no notification, no new job.
    events.clear();
    subscribe(QStringLiteral("third"));
    EXPECT_EQ(events, (QStringList{"third: GIF", "third: done"}));
    EXPECT_EQ(gifs.back(), gifs[0]);
    EXPECT_EQ(gifJobs(), 1u);

    // A change drops the cache; the next export makes a GIF again.
    change();
    EXPECT_FALSE(doc.cachedExportData());
    events.clear();
    subscribe(QStringLiteral("fourth"));
    EXPECT_EQ(events, QStringList{"Start"});
    EXPECT_EQ(gifJobs(), 2u);
}

TEST_F(DocumentGifExportTest, AnOverlayThatCannotBeDrawnEndsTheExportBeforeItsError)
{
    // Only a file's density can ask for an overlay this large.
    AutoScalingSetting fullPixels(true);
    doc.image()->setPPI(72 * 1000);
    subscribe(QStringLiteral("one"));
    EXPECT_EQ(events, (QStringList{"Start", "End", "one: error ScrivletError 50"}));
    EXPECT_FALSE(doc.isExporting());
    EXPECT_FALSE(doc.cachedExportData());
    EXPECT_EQ(gifJobs(), 0u) << "no GIF is started";

    std::optional<Error> error;
    doc.dataSignalOfType(Export::gifType).subscribe({{}, [&](const Error& e) { error = e; }, {}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description,
              QStringLiteral("Failed to create annotation overlay for video export"));
}

TEST_F(DocumentGifExportTest, AFailedGifEndsTheExportBeforeItsErrorAndIsNotKept)
{
    breakMovie();
    subscribe(QStringLiteral("one"));
    subscribe(QStringLiteral("two"));
    finishJob(0);
    const QString failure = QStringLiteral("error %1 %2")
                                .arg(VideoExporter::errorDomain)
                                .arg(int(VideoExporter::ErrorCode::UnreadableMovie));
    EXPECT_EQ(events, (QStringList{"Start", "End", "one: " + failure, "two: " + failure}));
    EXPECT_FALSE(doc.isExporting());
    EXPECT_FALSE(doc.cachedExportData());

    // Nothing was kept, so the next export tries again.
    events.clear();
    subscribe(QStringLiteral("three"));
    EXPECT_EQ(events, QStringList{"Start"});
    EXPECT_EQ(gifJobs(), 2u);
}

TEST_F(DocumentGifExportTest, WhenEveryoneStopsWaitingTheGifStops)
{
    const Disposable first = subscribe(QStringLiteral("first"));
    const Disposable second = subscribe(QStringLiteral("second"));
    first.dispose();
    EXPECT_TRUE(doc.isExporting()) << "the second still waits";
    second.dispose();
    EXPECT_FALSE(doc.isExporting());
    EXPECT_EQ(events, (QStringList{"Start", "End"}));

    finishJob(0);
    EXPECT_EQ(events, (QStringList{"Start", "End"}));
    EXPECT_FALSE(doc.cachedExportData());
}

TEST_F(DocumentGifExportTest, AGifOfMarksThatChangedMeanwhileIsSentButNotKept)
{
    subscribe(QStringLiteral("one"));
    change();
    finishJob(0);
    EXPECT_EQ(events, (QStringList{"Start", "End", "one: GIF", "one: done"}));
    EXPECT_FALSE(doc.cachedExportData());
}

TEST_F(DocumentGifExportTest, ClosingTheDocumentFailsWhoeverWaitsAndStopsTheGif)
{
    auto other = std::make_unique<Document>(&pool);
    ASSERT_TRUE(other->readVideoFromURL(m_moviePath, InputType::ScreenRecording));
    const size_t job = pool.count();
    std::optional<Error> heard;
    const Signal<QByteArray> signal = other->dataSignalOfType(Export::gifType);
    signal.subscribe({[&](const QByteArray&) { ADD_FAILURE() << "no GIF after closing"; },
                      [&](const Error& e) { heard = e; },
                      {}});
    ASSERT_EQ(pool.count(), job + 1);
    other.reset();
    ASSERT_TRUE(heard);
    EXPECT_EQ(*heard, Document::saveFailedError());

    // The job the pool still holds finds nobody to tell; a late subscription fails too.
    pool.finish(job);
    QCoreApplication::processEvents();
    heard.reset();
    signal.subscribe({{}, [&](const Error& e) { heard = e; }, {}});
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->code, Document::kSaveFailedCode);
}

TEST_F(DocumentGifExportTest, ARecordingHasNoDataOfTypeOnlyASignal)
{
    Error error;
    EXPECT_FALSE(doc.dataOfType(Export::gifType, &error));
    EXPECT_EQ(error.domain, QStringLiteral("ScrivletError"));
    EXPECT_EQ(error.code, 43);
    EXPECT_EQ(error.description,
              QStringLiteral("[Document dataOfType:error:] called on video document type. Must "
                             "use dataSignalOfType:"));
}

TEST_F(DocumentGifExportTest, AGifErrorReachingTheSaveSheetIsShown)
{
    ScriptedSavePanels panels;
    RecordingAlerts alerts;
    SavedOutputs saved;
    breakMovie();

    doc.exportSettings()->presentSavePanel();
    const QString target = m_dir.filePath(QStringLiteral("Saved.gif"));
    panels.save(target, 0);
    finishJob(0);

    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_FALSE(alerts.shown[0].messageText.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(saved.usages.empty());
}

// With the program's own worker pool: the GIF is made on another thread and the save finishes
// on this one.
TEST(DocumentGifSave, ARecordingIsSavedAsItsGifAndReported)
{
    const SettingsGuard settings{keys::videoExportFileType};
    quietFfmpeg();
    Export::registerDefaults();
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Clip.mov"));
    TestMovieSpec spec;
    spec.size = QSize(32, 24);
    ASSERT_EQ(writeTestMovie(movie, spec), QString());
    Document doc;
    ASSERT_TRUE(doc.readVideoFromURL(movie, InputType::ScreenRecording));
    ScriptedSavePanels panels;
    RecordingAlerts alerts;
    SavedOutputs saved;

    doc.exportSettings()->presentSavePanel();
    const QString target = dir.filePath(QStringLiteral("Clip.gif"));
    panels.save(target, 0);
    EXPECT_TRUE(doc.isExporting());
    QElapsedTimer timer;
    timer.start();
    while (doc.isExporting() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();

    EXPECT_FALSE(doc.isExporting());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray gif = file.readAll();
    EXPECT_TRUE(gif.startsWith("GIF89a"));
    EXPECT_EQ(doc.cachedExportData(), gif);
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(saved.usages.size(), 1u);
    EXPECT_TRUE(saved.usages[0].isVideo);
    EXPECT_DOUBLE_EQ(saved.usages[0].duration, doc.video()->asset()->duration());
}

TEST_F(DocumentGifExportTest, TheSummaryCountsMarksByKindAndTimesTheRecording)
{
    addMarks(doc,
             {rectangleMark<OverlayRectangle>({1, 1, 5, 5}),
              rectangleMark<OverlayCircle>({1, 1, 5, 5}),
              rectangleMark<OverlayCircle>({2, 2, 5, 5}),
              rectangleMark<ShapeRectangle>({1, 1, 5, 5}), rectangleMark<ShapeCircle>({1, 1, 5, 5}),
              rectangleMark<Pixelate>({1, 1, 5, 5}), redLine({1, 1}, {9, 9}),
              std::static_pointer_cast<Graphic>(ArrowNormal::descriptor().create({1, 1})),
              Pen::descriptor().create({1, 1}), Text::descriptor().create({1, 1})});
    const DocumentUsage summary = doc.usageSummary();
    EXPECT_EQ(summary.inputType, 6);
    EXPECT_TRUE(summary.isVideo);
    // The movie reader's length (this writer leaves the last frame's duration unstated).
    EXPECT_DOUBLE_EQ(summary.duration, doc.video()->asset()->duration());
    EXPECT_NEAR(summary.duration, m_movie.seconds(), 0.11);
    EXPECT_EQ(summary.annotations, 10);
    EXPECT_EQ(summary.fileType, Export::gifType);
    // Every kind in the order of the kinds, under the names the reports have always used.
    const std::vector<DocumentUsage::MarkCount> expected{{"Arrows", 1},
                                                         {"Lines", 1},
                                                         {"Rectangles", 1},
                                                         {"Ovals", 1},
                                                         {"Rectange Overlays", 1},
                                                         {"Oval Overlays", 2},
                                                         {"Pens", 1},
                                                         {"Pixelates", 1},
                                                         {"Texts", 1}};
    EXPECT_EQ(summary.markCounts, expected);

    // A picture has no length.
    ManualPool picturePool;
    auto picture = pictureDocument(picturePool, solidPicture({4, 4}, {4, 4}, qRgb(1, 2, 3)));
    EXPECT_FALSE(picture->usageSummary().isVideo);
    EXPECT_EQ(picture->usageSummary().duration, 0);
    EXPECT_EQ(picture->usageSummary().inputType, 1);
    EXPECT_EQ(picture->usageSummary().markCounts.size(), expected.size());
}

} // namespace
