// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/BinaryPropertyListWriter.h"

#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PlistPtr.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace scrivlet;

namespace {

using Ref = BinaryPropertyListWriter::Ref;

// Success is judged by whether libplist set root: callers assert on the returned pointer, not on
// the parse's return code.
PlistPtr readWithLibplist(const QByteArray& list)
{
    plist_t root = nullptr;
    plist_from_bin(list.constData(), uint32_t(list.size()), &root);
    return PlistPtr(root);
}

// Writes a libplist tree again with our writer: what libplist read back, written once more,
// must give the very bytes it was read from.
Ref rewrite(BinaryPropertyListWriter& w, plist_t node)
{
    // Containers recurse before calling the writer, so every child is added before its parent, the
    // same order RandomTree and single use, which keeps the object order of a rewrite equal to the
    // original's.
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return w.boolean(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // libplist reads every integer as unsigned; casting back to qint64 recovers negatives
        // stored as eight-byte two's complement, such as -1.
        return w.integer(qint64(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return w.real(d);
    }
    case PLIST_STRING:
        return w.string(PlistNodes::stringOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return w.data(QByteArrayView(p, qsizetype(length)));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return w.uid(u);
    }
    case PLIST_ARRAY: {
        std::vector<Ref> items;
        for (plist_t item : PlistNodes::arrayItems(node))
            items.push_back(rewrite(w, item));
        return w.array(items);
    }
    case PLIST_DICT: {
        std::vector<std::pair<Ref, Ref>> entries;
        for (const auto& entry : PlistNodes::dictItems(node)) {
            // Each key is added just before its value, matching how RandomTree adds dictionary
            // entries.
            const Ref key = w.string(QString::fromUtf8(entry.key));
            entries.emplace_back(key, rewrite(w, entry.value));
        }
        return w.dict(entries);
    }
    default:
        // Any other node kind fails the test; a boolean is still returned so the caller gets a
        // usable reference.
        ADD_FAILURE() << "a kind the writer never writes";
        return w.boolean(false);
    }
}

// Returns an empty array when libplist cannot read the list, and an empty array never equals a
// written list, so the comparison then fails.
QByteArray rewritten(const QByteArray& list)
{
    const PlistPtr root = readWithLibplist(list);
    if (!root)
        return {};
    BinaryPropertyListWriter w;
    const Ref top = rewrite(w, root.get());
    return w.finish(top);
}

// The last 32 bytes of a binary property list are its trailer; byte 6 of it holds the width of
// each offset-table entry and byte 7 the width of an object reference.
int offsetWidthOf(const QByteArray& list)
{
    return quint8(list[list.size() - 32 + 6]);
}

int refWidthOf(const QByteArray& list)
{
    return quint8(list[list.size() - 32 + 7]);
}

// A one-element array holding what `add` writes, and the element as libplist reads it.
struct Single {
    QByteArray bytes;
    PlistPtr root;
    plist_t item() const { return plist_array_get_item(root.get(), 0); }
};

// The value is added before the array, so it is the first object after the eight-byte header and
// its marker sits at byte 8, where the tests read it.
template <typename Add> Single single(Add add)
{
    BinaryPropertyListWriter w;
    const Ref item = add(w);
    const Ref top = w.array(std::span(&item, 1));
    Single s{w.finish(top), {}};
    s.root = readWithLibplist(s.bytes);
    return s;
}

} // namespace

// The marker's low nibble n means 2^n bytes: 255 fits in one (0x10), 256 needs two (0x11), and
// every negative value takes eight (0x13).
TEST(BinaryPropertyListWriter, IntegersReadBackInTheirWidth)
{
    const struct {
        qint64 value;
        quint8 marker;
    } cases[] = {{0, 0x10},
                 {255, 0x10},
                 {256, 0x11},
                 {65535, 0x11},
                 {65536, 0x12},
                 {0xFFFFFFFFLL, 0x12},
                 {0x100000000LL, 0x13},
                 {std::numeric_limits<qint64>::max(), 0x13},
                 {-1, 0x13},
                 {std::numeric_limits<qint64>::min(), 0x13}};
    for (const auto& c : cases) {
        const Single s = single([&](BinaryPropertyListWriter& w) { return w.integer(c.value); });
        ASSERT_TRUE(s.root) << c.value;
        EXPECT_EQ(quint8(s.bytes[8]), c.marker) << c.value;
        ASSERT_EQ(plist_get_node_type(s.item()), PLIST_UINT) << c.value;
        uint64_t u = 0;
        plist_get_uint_val(s.item(), &u);
        EXPECT_EQ(qint64(u), c.value);
        EXPECT_EQ(rewritten(s.bytes), s.bytes) << c.value;
    }
}

// 0x22 marks a four-byte float and 0x23 an eight-byte double; the cases expect a float where it
// holds the value exactly (0.5, -0.0, float max, infinity) and a double otherwise (0.1, 1e300, the
// smallest denormal).
TEST(BinaryPropertyListWriter, RealsKeepEveryBit)
{
    const struct {
        double value;
        quint8 marker;
    } cases[] = {{0.5, 0x22},
                 {-0.0, 0x22},
                 {0.1, 0x23},
                 {1e300, 0x23},
                 {double(std::numeric_limits<float>::max()), 0x22},
                 {std::numeric_limits<double>::denorm_min(), 0x23},
                 {std::numeric_limits<double>::infinity(), 0x22}};
    for (const auto& c : cases) {
        const Single s = single([&](BinaryPropertyListWriter& w) { return w.real(c.value); });
        ASSERT_TRUE(s.root) << c.value;
        EXPECT_EQ(quint8(s.bytes[8]), c.marker) << c.value;
        double d = 0;
        plist_get_real_val(s.item(), &d);
        // Comparing bits tells -0.0 from 0.0, which == would count as equal.
        EXPECT_EQ(std::bit_cast<quint64>(d), std::bit_cast<quint64>(c.value)) << c.value;
        EXPECT_EQ(rewritten(s.bytes), s.bytes) << c.value;
    }
}

TEST(BinaryPropertyListWriter, TextAndDataOfEveryLengthForm)
{
    // Lengths below 15 sit in the marker; longer ones follow it as an integer of 1, 2 or 4 bytes.
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QString(14, u'x'),
                             QString(15, u'x'),
                             QString(300, u'y'),
                             QString(70000, u'z'),
                             QStringLiteral("é"),
                             QStringLiteral("Smile \U0001F600 \u00FC\u4E2D"),
                             QString(20, QChar(0x263A))};
    // With the marker holding lengths up to 14, the lengths 0, 1, 14, 15, 300 and 70000 cover the
    // marker form and then the one-, two- and four-byte length forms in turn.
    for (const QString& text : texts) {
        const Single s = single([&](BinaryPropertyListWriter& w) { return w.string(text); });
        ASSERT_TRUE(s.root) << text.size();
        ASSERT_EQ(plist_get_node_type(s.item()), PLIST_STRING);
        EXPECT_EQ(PlistNodes::stringOf(s.item()), text);
        EXPECT_EQ(rewritten(s.bytes), s.bytes) << text.size();

        // The same text is written again as data from its UTF-8 bytes, so non-ASCII strings give
        // data lengths other than the text's length.
        const QByteArray bytes = text.toUtf8();
        const Single d = single([&](BinaryPropertyListWriter& w) { return w.data(bytes); });
        ASSERT_TRUE(d.root) << bytes.size();
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(d.item(), &length);
        EXPECT_EQ(QByteArray(p, qsizetype(length)), bytes);
        EXPECT_EQ(rewritten(d.bytes), d.bytes) << bytes.size();
    }
}

TEST(BinaryPropertyListWriter, UidsAndBooleans)
{
    // The values need one, two, three and four bytes.
    for (const quint64 value :
         {quint64(0), quint64(255), quint64(256), quint64(70000), quint64(0xFFFFFFFF)}) {
        const Single s = single([&](BinaryPropertyListWriter& w) { return w.uid(value); });
        ASSERT_TRUE(s.root) << value;
        ASSERT_EQ(plist_get_node_type(s.item()), PLIST_UID);
        uint64_t u = 0;
        plist_get_uid_val(s.item(), &u);
        EXPECT_EQ(u, value);
        EXPECT_EQ(rewritten(s.bytes), s.bytes) << value;
    }
    for (const bool value : {false, true}) {
        const Single s = single([&](BinaryPropertyListWriter& w) { return w.boolean(value); });
        ASSERT_TRUE(s.root);
        // Starts at 2 so that a false which is never stored back cannot pass as false.
        uint8_t b = 2;
        plist_get_bool_val(s.item(), &b);
        EXPECT_EQ(b != 0, value);
    }
}

TEST(BinaryPropertyListWriter, EqualScalarsAreStoredOnceAndContainersNever)
{
    BinaryPropertyListWriter w;
    const Ref text = w.string(QStringLiteral("shared"));
    // Equal strings share one object, but data with the same bytes, the real 1.0, true and the uid
    // 1 are each kept apart from the string and the integer 1.
    EXPECT_EQ(w.string(QStringLiteral("shared")), text);
    EXPECT_NE(w.data(QByteArrayView("shared")), text);
    const Ref one = w.integer(1);
    EXPECT_EQ(w.integer(1), one);
    EXPECT_NE(w.real(1.0), one);
    EXPECT_NE(w.boolean(true), one);
    EXPECT_NE(w.uid(1), one);
    const std::pair<Ref, Ref> entry{text, one};
    const Ref first = w.dict(std::span(&entry, 1));
    const Ref second = w.dict(std::span(&entry, 1));
    // Two dictionaries with equal contents still get two objects.
    EXPECT_NE(first, second);
    const Ref both[] = {first, second};
    // Counted before the top array is added, which is why the array is not among the eight.
    const quint64 count = w.objectCount();
    const QByteArray list = w.finish(w.array(both));
    EXPECT_EQ(count, 8u); // string, data, int, real, bool, uid and the two dictionaries

    const PlistPtr root = readWithLibplist(list);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_array_get_size(root.get()), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        plist_t value = plist_dict_get_item(plist_array_get_item(root.get(), i), "shared");
        ASSERT_TRUE(value);
        uint64_t u = 0;
        plist_get_uint_val(value, &u);
        EXPECT_EQ(u, 1u);
    }
}

TEST(BinaryPropertyListWriter, ReferencesAndOffsetsWidenWithTheList)
{
    // n distinct integers in one array: the references must hold n, the offsets the bytes.
    const struct {
        int items;
        int refWidth;
        int offsetWidth;
    } cases[] = {{10, 1, 1}, {300, 2, 2}, {70000, 3, 3}};
    const PropertyListGuard::Limits roomy{qint64(64) << 20, 8, quint32(128) << 20, 16};
    // Ten integers plus the array make 11 objects and one-byte references; 301 objects pass 255
    // and need two; 70001 pass 65535 and need three, and the offsets widen as the file's size
    // passes the same bounds.
    for (const auto& c : cases) {
        BinaryPropertyListWriter w;
        std::vector<Ref> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back(w.integer(1000 + i));
        const QByteArray list = w.finish(w.array(items));
        EXPECT_EQ(refWidthOf(list), c.refWidth) << c.items;
        EXPECT_EQ(offsetWidthOf(list), c.offsetWidth) << c.items;
        // An empty string from the guard means it accepted the list.
        EXPECT_EQ(PropertyListGuard::check(list, roomy), QString()) << c.items;
        const PlistPtr root = readWithLibplist(list);
        ASSERT_TRUE(root) << c.items;
        ASSERT_EQ(plist_array_get_size(root.get()), uint32_t(c.items));
        uint64_t last = 0;
        plist_get_uint_val(plist_array_get_item(root.get(), uint32_t(c.items - 1)), &last);
        EXPECT_EQ(last, uint64_t(1000 + c.items - 1));
        EXPECT_EQ(rewritten(list), list) << c.items;
    }
    // Past 16 MiB the offsets take four bytes.
    BinaryPropertyListWriter w;
    // Seventeen MiB of data puts the string after it more than 2^24 bytes into the file, an offset
    // three bytes cannot hold.
    const Ref big = w.data(QByteArray(17 << 20, 'd'));
    const Ref small = w.string(QStringLiteral("after"));
    const Ref items[] = {big, small};
    const QByteArray list = w.finish(w.array(items));
    EXPECT_EQ(offsetWidthOf(list), 4);
    const PlistPtr root = readWithLibplist(list);
    ASSERT_TRUE(root);
    EXPECT_EQ(PlistNodes::stringOf(plist_array_get_item(root.get(), 1)), QStringLiteral("after"));
}

TEST(BinaryPropertyListWriter, WidthOfTakesTheFewestBytes)
{
    // Zero still takes one byte, and 2^48 needs seven because it is one past what six bytes hold.
    const struct {
        quint64 value;
        int width;
    } cases[] = {{0, 1},
                 {255, 1},
                 {256, 2},
                 {0xFFFFFF, 3},
                 {0x1000000, 4},
                 {0xFFFFFFFFFFULL, 5},
                 {0x1000000000000ULL, 7},
                 {~quint64(0), 8}};
    for (const auto& c : cases)
        EXPECT_EQ(BinaryPropertyListWriter::widthOf(c.value), c.width) << c.value;
}

namespace {

// Random nested lists, written with our writer and, alongside, built as a libplist tree.
class RandomTree {
public:
    // The seed fixes the whole sequence, so a failing seed rebuilds the same tree.
    explicit RandomTree(quint32 seed) : m_random(seed) {}

    Ref add(BinaryPropertyListWriter& w, plist_t* node, int depth)
    {
        // From depth 4 on only the six scalar kinds 0 to 5 are drawn, which bounds the nesting;
        // below that 6 gives an array and 7 a dictionary.
        const int kind = int(m_random.bounded(depth >= 4 ? 6 : 8));
        switch (kind) {
        case 0: {
            const bool b = m_random.bounded(2) == 1;
            *node = plist_new_bool(b);
            return w.boolean(b);
        }
        case 1: {
            // Shifting right by 0 to 63 bits spreads values over every integer width, and the
            // arithmetic shift keeps negatives negative.
            const auto i = qint64(m_random.generate64()) >> m_random.bounded(64);
            *node = plist_new_uint(uint64_t(i));
            return w.integer(i);
        }
        case 2: {
            // Half the reals are multiples of an eighth below 125, which a float holds exactly, so
            // both real widths occur.
            const double d = m_random.bounded(2) ? double(m_random.bounded(1000)) / 8
                                                 : m_random.generateDouble() * 1e6;
            *node = plist_new_real(d);
            return w.real(d);
        }
        case 3: {
            const QString s = text();
            *node = plist_new_string(s.toUtf8().constData());
            return w.string(s);
        }
        case 4: {
            QByteArray d(qsizetype(m_random.bounded(40)), '\0');
            for (char& c : d)
                c = char(m_random.bounded(256));
            *node = plist_new_data(d.constData(), uint64_t(d.size()));
            return w.data(d);
        }
        case 5: {
            const quint64 u = m_random.bounded(100000);
            *node = plist_new_uid(u);
            return w.uid(u);
        }
        case 6: {
            *node = plist_new_array();
            std::vector<Ref> items;
            // bounded(20) draws 0 to 19 items, so empty arrays occur too.
            for (quint32 i = m_random.bounded(20); i > 0; --i) {
                plist_t item = nullptr;
                items.push_back(add(w, &item, depth + 1));
                plist_array_append_item(*node, item);
            }
            return w.array(items);
        }
        default: {
            *node = plist_new_dict();
            std::vector<std::pair<Ref, Ref>> entries;
            for (quint32 i = m_random.bounded(20); i > 0; --i) {
                const QString key = QStringLiteral("k%1").arg(i) + text();
                // The key first, as a rewrite of what libplist read adds them.
                const Ref keyRef = w.string(key);
                plist_t item = nullptr;
                entries.emplace_back(keyRef, add(w, &item, depth + 1));
                plist_dict_set_item(*node, key.toUtf8().constData(), item);
            }
            return w.dict(entries);
        }
        }
    }

private:
    QString text()
    {
        // The last array slot is the terminating null, which the size minus one leaves out; the
        // alphabet mixes ASCII with characters that take more than one UTF-8 byte.
        static const char16_t alphabet[] = u"ab{}, .0-é€\u263A";
        QString s;
        for (quint32 n = m_random.bounded(24); n > 0; --n)
            s.append(QChar(alphabet[m_random.bounded(quint32(std::size(alphabet) - 1))]));
        // One string in eight ends with a character outside the Basic Multilingual Plane, held in
        // QString as a surrogate pair.
        if (m_random.bounded(8) == 0)
            s.append(QStringLiteral("\U0001F600"));
        return s;
    }

    QRandomGenerator m_random;
};

// Compares trees through their XML text, so two separately built trees can be checked for equal
// content with one string comparison.
QString xmlOf(plist_t node)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    const PlistBuffer<char> owned(xml);
    return QString::fromUtf8(xml, qsizetype(length));
}

} // namespace

// For each of 200 seeds one random tree is written by the writer and built with libplist side by
// side; what libplist reads from the bytes must match the built tree, and a rewrite must give the
// same bytes.
TEST(BinaryPropertyListWriter, RandomListsReadBackAsBuiltAndRewriteToTheSameBytes)
{
    for (quint32 seed = 1; seed <= 200; ++seed) {
        RandomTree tree(seed);
        BinaryPropertyListWriter w;
        plist_t expected = nullptr;
        const Ref top = tree.add(w, &expected, 0);
        const PlistPtr owned(expected);
        const QByteArray list = w.finish(top);
        const PlistPtr read = readWithLibplist(list);
        ASSERT_TRUE(read) << seed;
        ASSERT_EQ(xmlOf(read.get()), xmlOf(expected)) << seed;
        ASSERT_EQ(rewritten(list), list) << seed;
    }
}
