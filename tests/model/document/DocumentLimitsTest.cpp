// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/DocumentLimits.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/MarkArchive.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "model/text/TextLimits.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/formats/plist/PlistPtr.h"
#include "support/LogCapture.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"
#include "support/PngChunks.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace scrivlet;
using scrivlet::test::ManualPool;
namespace Limits = scrivlet::DocumentLimits;

namespace {

// Builds the document most tests start from. It holds an 8 × 6 white picture and is set up as an
// area snapshot of a fixed path, so a test only has to add the one thing it pushes to its limit.
std::unique_ptr<Document> smallDocument(ManualPool& pool)
{
    auto doc = std::make_unique<Document>(&pool);
    QImage pixels(8, 6, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    doc->setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
    doc->commonSetupForURL(QStringLiteral("/captures/Limits.png"), InputType::AreaSnapshot);
    return doc;
}

// The index set holds one index per new mark, counting on from the current end. With 2 marks
// already there and 3 added, that is 2, 3 and 4. insertGraphics needs as many indexes as marks.
void addMarks(Document& doc, Document::GraphicList marks)
{
    IndexSet at;
    for (size_t i = 0; i < marks.size(); ++i)
        at.add(doc.graphics().size() + i);
    doc.insertGraphics(marks, at);
}

// Turns two corners into an origin and a size. From (-far, 0) to (far, 10) this gives a width of
// 2·far and a height of 10.
std::shared_ptr<Graphic> rectangle(Point from, Point to)
{
    return test::markWithCorners(ShapeRectangle::descriptor(),
                                 Rect(from.x, from.y, to.x - from.x, to.y - from.y));
}

// The pen is made at (1, 1) and then has its whole point list replaced, so only `points` decides
// its extent.
std::shared_ptr<Pen> pen(std::vector<Point> points)
{
    auto mark = std::static_pointer_cast<Pen>(Pen::descriptor().create(Point(1, 1)));
    mark->setPoints(std::move(points));
    return mark;
}

// Every text starts with the short contents "Limit" before `set` runs. Cases that change only the
// font or the width therefore keep a tiny text.
std::shared_ptr<Text> text(const std::function<void(Text&)>& set)
{
    auto mark = std::static_pointer_cast<Text>(Text::descriptor().create(Point(1, 1)));
    mark->setContents(QStringLiteral("Limit"));
    set(*mark);
    return mark;
}

// One limit of the table: what `make` puts in a document at the limit (beyond: false) and just
// past it (beyond: true).
struct LimitCase {
    const char* name;
    // Called on a fresh document: once with beyond false, then on another document with beyond
    // true.
    std::function<void(Document&, bool beyond)> make;
};

// Each entry raises one quantity to its limit and keeps every other one small. A failure to save
// then points at that limit alone.
const LimitCase limitCases[] = {
    {"marks",
     [](Document& doc, bool beyond) {
         Document::GraphicList marks;
         // The count is kMaxMarks, or one more beyond. Taking x modulo 400 keeps every rectangle
         // inside a strip about 405 points wide, so many marks never bring the coordinate limit
         // into play.
         for (qsizetype i = 0; i < Limits::kMaxMarks + (beyond ? 1 : 0); ++i)
             marks.push_back(rectangle(Point(double(i % 400), 2), Point(double(i % 400 + 5), 7)));
         addMarks(doc, std::move(marks));
     }},
    {"handle coordinates",
     [](Document& doc, bool beyond) {
         // Beyond multiplies the limit by 1.000001, a step just over it in relative terms. The
         // rectangle runs from -far to far, so both of its x edges sit at the limit.
         const double far = beyond ? Limits::kMaxCoordinate * 1.000001 : Limits::kMaxCoordinate;
         addMarks(doc, {rectangle(Point(-far, 0), Point(far, 10))});
     }},
    {"pen points",
     [](Document& doc, bool beyond) {
         std::vector<Point> points;
         for (qsizetype i = 0; i < Limits::kMaxPenPoints + (beyond ? 1 : 0); ++i) {
             // Points go in rows of 1000, each row a quarter point lower, and x steps by half a
             // point up to 499.5. Point 2500, for example, lies at (250, 0.5). Only the count
             // grows, never the coordinates.
             const qsizetype row = i / 1000;
             points.push_back(Point(double(i % 1000) * 0.5, double(row) * 0.25));
         }
         addMarks(doc, {pen(std::move(points))});
     }},
    {"pen coordinates",
     [](Document& doc, bool beyond) {
         // The far point goes downwards, so the coordinate limit is tested on the negative side.
         const double far = beyond ? -Limits::kMaxCoordinate * 1.000001 : -Limits::kMaxCoordinate;
         addMarks(doc, {pen({Point(0, 0), Point(3, far)})});
     }},
    {"text length",
     [](Document& doc, bool beyond) {
         // Short lines, so the text's own layout stays quick.
         QString contents =
             QStringLiteral("0123456789abcde\n").repeated(Limits::kMaxContentsLength / 16);
         // One '!' makes the contents a single unit longer than in the at-limit case.
         if (beyond)
             contents.append(u'!');
         addMarks(doc, {text([&](Text& t) { t.setContents(contents); })});
     }},
    {"text size with emoji",
     [](Document& doc, bool beyond) {
         // Each emoji is two UTF-16 units but counts as kEmojiSize toward kMaxSize. Repeating it
         // kMaxSize / kEmojiSize times fills the size limit with fewer units than plain letters
         // would need.
         QString contents =
             QStringLiteral("\U0001F468").repeated(TextLimits::kMaxSize / TextLimits::kEmojiSize);
         if (beyond)
             contents.append(u'!');
         addMarks(doc, {text([&](Text& t) { t.setContents(contents); })});
     }},
    {"combining marks on a letter",
     [](Document& doc, bool beyond) {
         // A letter followed by kMaxClusterLength − 1 combining acute accents makes one cluster of
         // exactly kMaxClusterLength characters. Beyond adds one more accent rather than a '!'.
         const QString contents =
             u'a' + QString(TextLimits::kMaxClusterLength - (beyond ? 0 : 1), QChar(0x0301));
         addMarks(doc, {text([&](Text& t) { t.setContents(contents); })});
     }},
    {"unbroken word",
     [](Document& doc, bool beyond) {
         // A single run of 'w' with no space, so no line break can split it.
         const QString contents(TextLimits::kMaxUnbrokenLength + (beyond ? 1 : 0), u'w');
         addMarks(doc, {text([&](Text& t) { t.setContents(contents); })});
     }},
    {"texts together",
     [](Document& doc, bool beyond) {
         // Two texts of half as much each; one character more beyond.
         const QString half =
             QStringLiteral("0123456789abcde\n").repeated(Limits::kMaxTextSize / 32);
         // Each text is kMaxTextSize / 32 lines of 16 units. Only the second gets the extra '!',
         // so the limit on all texts together is what gets crossed.
         addMarks(doc, {text([&](Text& t) { t.setContents(half); }),
                        text([&](Text& t) { t.setContents(beyond ? half + u'!' : half); })});
     }},
    {"font name length",
     [](Document& doc, bool beyond) {
         // A font name of 'F's, as long as the limit allows, or one longer.
         const QString name(Limits::kMaxFontNameLength + (beyond ? 1 : 0), u'F');
         addMarks(doc, {text([&](Text& t) { t.setFontName(name); })});
     }},
    {"font size",
     [](Document& doc, bool beyond) {
         // Beyond goes a whole point past the largest allowed font size.
         const double size = beyond ? Limits::kFontSizes.max + 1 : Limits::kFontSizes.max;
         addMarks(doc, {text([&](Text& t) { t.setFontSize(size); })});
     }},
    {"text width",
     [](Document& doc, bool beyond) {
         // The width is marked as the user's own before it is set, so the text keeps this width.
         const double width = beyond ? Limits::kWrapWidths.max * 1.000001 : Limits::kWrapWidths.max;
         addMarks(doc, {text([&](Text& t) {
                      t.setHasUserSpecifiedWidth(true);
                      t.setTextContainerWidth(width);
                  })});
     }},
    {"export name length",
     [](Document& doc, bool beyond) {
         // This limit is on the export settings, not on a mark. The document keeps no marks in
         // both runs.
         doc.exportSettings()->setFilenameWithoutExtension(
             QString(Limits::kMaxStoredNameLength + (beyond ? 1 : 0), u'n'));
     }},
    {"picture point size",
     [](Document& doc, bool beyond) {
         // Only the picture's point size changes, to side × 10. Its pixels stay those of the 8 × 6
         // picture.
         const double side = beyond ? Limits::kMaxPointSide * 1.000001 : Limits::kMaxPointSide;
         Image& image = *doc.image();
         image.setImage(image.image().withPointSize(Size(side, 10)));
     }},
    {"picture density",
     [](Document& doc, bool beyond) {
         // Beyond sets a density one above the largest allowed.
         doc.image()->setPPI(beyond ? Limits::kMaxPPI + 1 : Limits::kMaxPPI);
     }},
};

// Each test gets its own pool, and every document of the test is made with it.
class DocumentLimitsTest : public ::testing::TestWithParam<LimitCase> {
protected:
    ManualPool pool;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

TEST_P(DocumentLimitsTest, SavesAndReopensAtTheLimitAndRefusesToSaveBeyondIt)
{
    {
        auto doc = smallDocument(pool);
        GetParam().make(*doc, false);
        Error error;
        const auto saved = doc->dataOfType(Document::typeName, &error);
        ASSERT_TRUE(saved) << error.description.toStdString();
        Document reopened(&pool);
        ASSERT_TRUE(reopened.readFromData(*saved, Document::typeName, &error))
            << error.failureReason.toStdString();
        EXPECT_EQ(reopened.graphics().size(), doc->graphics().size());
        // A second save of what was read shows that reading keeps it within every limit.
        EXPECT_TRUE(reopened.dataOfType(Document::typeName, &error));
    }
    // The beyond run starts from a new document, so nothing from the at-limit run carries over.
    auto doc = smallDocument(pool);
    GetParam().make(*doc, true);
    Error error;
    EXPECT_FALSE(doc->dataOfType(Document::typeName, &error));
    // The failure must be the generic save error, with its user-facing wording.
    EXPECT_EQ(error, Document::saveFailedError());
    EXPECT_EQ(error.description, QStringLiteral("Could not save file."));
}

// gtest test names may hold only letters, digits and underscores, so spaces become underscores.
// "pen points", for example, becomes pen_points.
INSTANTIATE_TEST_SUITE_P(Table, DocumentLimitsTest, ::testing::ValuesIn(limitCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(DocumentLimits, ALongPastedLineSavesReopensAndSavesAgain)
{
    // One line of 60,000 characters at 20 points fits its box far to the right.
    ManualPool pool;
    auto doc = smallDocument(pool);
    addMarks(*doc, {text([](Text& t) {
        t.setFontSize(20);
        t.setContents(QStringLiteral("A long pasted line. ").repeated(3000));
    })});
    QCoreApplication::processEvents(); // the text fits itself
    const Text& fitted = static_cast<const Text&>(*doc->graphics().front());
    // The fitted box's right side lies beyond 100,000 points. The save below must still succeed
    // with it.
    EXPECT_GT(fitted.handles()[1].x, 100000.0);

    Error error;
    const auto saved = doc->dataOfType(Document::typeName, &error);
    ASSERT_TRUE(saved) << error.description.toStdString();
    Document reopened(&pool);
    ASSERT_TRUE(reopened.readFromData(*saved, Document::typeName, &error))
        << error.failureReason.toStdString();
    // Lets the reopened text fit itself too, before its handles are compared with the original's.
    QCoreApplication::processEvents();
    ASSERT_EQ(reopened.graphics().size(), 1u);
    const Text& read = static_cast<const Text&>(*reopened.graphics().front());
    EXPECT_EQ(read.contents(), fitted.contents());
    // Equal handles show that fitting after reading gives the same box as fitting at creation.
    EXPECT_EQ(read.handles(), fitted.handles());
    const auto again = reopened.dataOfType(Document::typeName, &error);
    ASSERT_TRUE(again);
    // The second save must be byte for byte the first.
    EXPECT_EQ(*again, *saved);
}

namespace {

// A saved document whose marks are the coded objects `marks`, written past the writer's own
// checks: the marks archive is made directly and put in place of a saved document's.
QByteArray documentWithArchivedMarks(ManualPool& pool,
                                     const std::vector<const KeyedEncodable*>& marks)
{
    Error error;
    // A real save supplies every other entry of the document. Only its marks are swapped below.
    const auto saved = smallDocument(pool)->dataOfType(Document::typeName, &error);
    EXPECT_TRUE(saved);
    // The marks go into a mutable array, which becomes the root of its own keyed archive.
    ArchiveArray list(ArchiveArray::Class::MutableArray);
    for (const KeyedEncodable* mark : marks)
        list.appendObject(*mark);
    QString why;
    const auto graphics = KeyedArchiver::archiveRoot(list, &why);
    EXPECT_TRUE(graphics) << why.toStdString();
    plist_t raw = nullptr;
    // The binary plist is parsed. PlistPtr then owns the parsed root and frees it at the end of
    // scope.
    plist_from_bin(saved->constData(), uint32_t(saved->size()), &raw);
    const PlistPtr root(raw);
    // The "graphics" entry is replaced with the hand-made archive, bypassing the writer's limit
    // checks.
    plist_dict_set_item(root.get(), "graphics",
                        plist_new_data(graphics->constData(), uint64_t(graphics->size())));
    char* out = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates its output with malloc. The bytes are copied into the QByteArray
    // first, then freed.
    plist_to_bin(root.get(), &out, &length);
    QByteArray bytes(out, qsizetype(length));
    std::free(out);
    return bytes;
}

// A text as another program (or an older version) may have stored it: its contents whatever
// they are, at a place of its own.
class StoredText final : public KeyedEncodable {
public:
    // `y` places the text's box, so several stored texts don't share a place.
    StoredText(QString contents, double y) : m_contents(std::move(contents)), m_y(y) {}
    ArchiveClass archiveClass() const override
    {
        // The class is taken from a freshly made Text, so the stored object reads back as a text.
        return MarkArchive::archiveClassOf(*Text::descriptor().create(Point(0, 0)));
    }
    void encode(KeyedArchiver& a) const override
    {
        // The box runs from (10, y) to (60, y + 20).
        const std::vector<Point> corners{Point(10, m_y), Point(60, m_y + 20)};
        // Only the handles and the contents are written.
        a.encodePoints(keys::handles, corners);
        a.encodeString(keys::contents, m_contents);
    }

private:
    QString m_contents;
    double m_y;
};

QString accents(qsizetype count)
{
    // The accent's count is the number of UTF-16 units, since each accent is one unit.
    return QString(count, QChar(0x0301)); // combining acute accent
}

} // namespace

TEST(DocumentLimits, StoredTextsBeyondTheLimitsAreCutAndTheRestOpens)
{
    // What another program or an older version may have stored, each after a rectangle and an
    // ordinary text, and the longest start of it that is kept, in the room the ordinary text
    // leaves. Opening fits every text, so what lies beyond would freeze the program at every
    // start of a draft that holds it.
    const QString words = QStringLiteral("words, ").repeated(10000); // 70,000 units
    // A word of 200 units with no break.
    const QString word(200, u'w');
    // 600 emoji, 1200 UTF-16 units.
    const QString emoji = QStringLiteral("\U0001F468").repeated(600);
    const QString before = QStringLiteral("before");
    // The third text may keep only what the 6 units of "before" leave of kMaxTextSize.
    const qsizetype room = Limits::kMaxTextSize - before.size();
    const struct {
        const char* name;
        QString stored;
        QString kept;
    } cases[] = {
        {"a letter under a million accents", u'a' + accents(999999),
         u'a' + accents(TextLimits::kMaxClusterLength - 1)},
        {"a letter under 40 accents after words", QStringLiteral("ok a") + accents(40),
         QStringLiteral("ok a") + accents(TextLimits::kMaxClusterLength - 1)},
        {"a word longer than a text's may be", QStringLiteral("see ") + word,
         QStringLiteral("see ") + word.left(TextLimits::kMaxUnbrokenLength)},
        {"more words than a text holds", words, words.left(room)},
        {"more emoji than a text holds", emoji, emoji.left(2 * (room / TextLimits::kEmojiSize))},
    };
    ManualPool pool;
    // A rectangle and an ordinary text come before each stored case. Both must read back
    // untouched.
    const auto box = rectangle(Point(1, 1), Point(5, 5));
    // MarkArchive encodes a real mark, so the rectangle is written as the program itself writes
    // it.
    const MarkArchive boxArchive(*box);
    const StoredText ordinary(before, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored case sits at y 100 and the ordinary text at y 200.
        const StoredText stored(c.stored, 100);
        // A new capture for each case, so the line searched for below comes from this case alone.
        test::LogCapture log;
        Document doc(&pool);
        Error error;
        ASSERT_TRUE(
            doc.readFromData(documentWithArchivedMarks(pool, {&boxArchive, &ordinary, &stored}),
                             Document::typeName, &error))
            << error.failureReason.toStdString();
        // All three marks must survive. Cutting shortens a text but never drops it.
        ASSERT_EQ(doc.graphics().size(), 3u);
        EXPECT_EQ(doc.graphics()[0]->handles(), box->handles());
        EXPECT_EQ(dynamic_cast<const Text&>(*doc.graphics()[1]).contents(), before);
        const auto& cut = dynamic_cast<const Text&>(*doc.graphics()[2]);
        EXPECT_EQ(cut.contents(), c.kept);
        // For the million-accent case, the expected line begins "cut from 1000000 to" followed by
        // kMaxClusterLength characters. The stored size counts the 'a' plus 999,999 accents.
        EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [&](const LogLine& l) {
            return l.text.startsWith(QStringLiteral("A text of the document was cut from %1 to %2 "
                                                    "characters: ")
                                         .arg(c.stored.size())
                                         .arg(c.kept.size()));
        })) << log.texts().join(u'\n').toStdString();
        // What was kept saves as it is.
        EXPECT_TRUE(doc.dataOfType(Document::typeName, &error));
    }
}

TEST(DocumentLimits, StoredTextsTogetherBeyondWhatADocumentHoldsAreCutInTurn)
{
    // Three texts each within what one may hold: the first is kept whole, the second keeps the
    // room the first left, and the third has none left.
    ManualPool pool;
    // Each of the first two texts fits on its own. Together they exceed kMaxTextSize.
    const QString words = QStringLiteral("words, ").repeated(6000); // 42,000 units
    const StoredText first(words, 10);
    const StoredText second(words, 100);
    const StoredText third(QStringLiteral("the last word"), 200);
    Document doc(&pool);
    Error error;
    ASSERT_TRUE(doc.readFromData(documentWithArchivedMarks(pool, {&first, &second, &third}),
                                 Document::typeName, &error))
        << error.failureReason.toStdString();
    ASSERT_EQ(doc.graphics().size(), 3u);
    const auto contents = [&doc](size_t i) {
        return dynamic_cast<const Text&>(*doc.graphics()[i]).contents();
    };
    EXPECT_EQ(contents(0), words);
    // The second text may keep only what remains after the first one's 42,000 units.
    const qsizetype room = Limits::kMaxTextSize - words.size();
    EXPECT_EQ(contents(1), words.left(room));
    // The third text stays as a mark with empty contents. The count above is still 3.
    EXPECT_EQ(contents(2), QString());
    EXPECT_TRUE(doc.dataOfType(Document::typeName, &error));
}

TEST(DocumentLimits, AFailedSaveLeavesTheDraftItWouldReplace)
{
    ManualPool pool;
    QTemporaryDir dir;
    auto doc = smallDocument(pool);
    // The draft goes into the temporary folder, which is removed when `dir` goes out of scope.
    doc->setDraftPath(dir.filePath(QStringLiteral("draft")));
    addMarks(*doc, {rectangle(Point(1, 1), Point(5, 5))});
    bool saved = false;
    doc->autosaveWithCompletion([&](bool ok, const Error&) { saved = ok; });
    // `saved` is read right after the call, so the test expects the completion to have run by
    // then.
    ASSERT_TRUE(saved);
    QFile draft(doc->draftPath());
    ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
    // The good draft's bytes, kept to compare after the failed save.
    const QByteArray before = draft.readAll();
    draft.close();

    // A right edge at twice kMaxCoordinate puts the document past its limits. The next autosave
    // must then fail.
    addMarks(*doc, {rectangle(Point(0, 0), Point(Limits::kMaxCoordinate * 2, 5))});
    Error failure;
    doc->autosaveWithCompletion([&](bool ok, const Error& error) {
        saved = ok;
        failure = error;
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(failure, Document::saveFailedError());
    ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
    // The failed save must leave the earlier draft exactly as it was.
    EXPECT_EQ(draft.readAll(), before);
}

TEST(DocumentLimits, AnOversizedPictureIsRefusedAndItsNameLoggedOnOneLine)
{
    QTemporaryDir dir;
    // A PNG whose header claims 16,000 × 16,000 pixels, under a name with a newline in it.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    // The newline in the name is what the log line must not carry through.
    const QString path = dir.filePath(QStringLiteral("two\nlines.png"));
    ASSERT_TRUE(one.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Rewrites the PNG header to claim 16,000 × 16,000 pixels, which comes to 256 million.
    const QByteArray png = test::withClaimedSize(file.readAll(), 16000, 16000);
    // Writes from the start of the file, replacing the original bytes in place.
    file.seek(0);
    file.write(png);
    file.close();

    ManualPool pool;
    test::LogCapture log;
    Document doc(&pool);
    EXPECT_FALSE(doc.readImageFromURL(path, InputType::FileOpened));
    QStringList warnings;
    for (const LogLine& l : log.lines())
        if (l.level == LogLevel::Warning)
            warnings << l.text;
    // Exactly one warning must be logged for the refused picture.
    ASSERT_EQ(warnings.size(), 1);
    const QString line = warnings.front();
    EXPECT_FALSE(line.contains(u'\n'));
    // Log::quoted writes the path so that the newline does not break the line.
    EXPECT_EQ(line, QStringLiteral("Could not read the picture %1: a picture of 16000 × 16000 "
                                   "pixels is larger than the 66 million pixels Scrivlet opens")
                        .arg(Log::quoted(path)));
}
