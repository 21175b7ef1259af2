// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaultsFixture.h"
#include "platform/formats/plist/PropertyList.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

using namespace scrivlet;

namespace {

// ---- Hand-built binary property lists, for the files no writer would produce ----

QByteArray bigEndian(quint64 v, int size)
{
    // Writes the lowest `size` bytes of v, most significant first: bigEndian(0x0102, 4) gives 00
    // 00 01 02; any higher bytes of v are dropped.
    QByteArray out;
    for (int i = size - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray ref(quint32 index)
{
    // Object references are 4 bytes wide, matching the reference size binaryList writes into the
    // trailer.
    return bigEndian(index, 4);
}

// Lays the objects out the way the format does: header, objects, offset table, trailer, with
// 4-byte offsets and references.
QByteArray binaryList(const std::vector<QByteArray>& objects, quint64 top = 0)
{
    // Objects follow the 8-byte header and each one's start is recorded, so an object's index is
    // its position in `objects`.
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(quint64(out.size()));
        out += o;
    }
    const quint64 tableAt = quint64(out.size());
    for (quint64 offset : offsets)
        out += bigEndian(offset, 4);
    // The trailer: six unused bytes, offset size 4 and reference size 4, then object count, top
    // object index and table position, 8 bytes each.
    out += QByteArray(6, '\0') + char(4) + char(4);
    // top defaults to 0, so the first object is the root.
    out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(tableAt, 8);
    return out;
}

QByteArray array(const std::vector<quint32>& refs)
{
    // The marker's low four bits hold the count, so this builder only covers arrays of up to 15
    // references; every caller here passes at most two.
    QByteArray o(1, char(0xA0 | refs.size()));
    for (quint32 r : refs)
        o += ref(r);
    return o;
}

QByteArray asciiKey()
{
    // The one-character key "k" as a binary string object.
    return QByteArray("\x51k", 2);
}

// {k: object 2}, then `rest` from object 2 on.
std::vector<QByteArray> underRootKey(std::vector<QByteArray> rest)
{
    // Object 0 is a one-entry dictionary whose key is object 1 and whose value is object 2, so the
    // first object of `rest` becomes the value under "k".
    std::vector<QByteArray> objects{QByteArray(1, char(0xD1)) + ref(1) + ref(2), asciiKey()};
    objects.insert(objects.end(), rest.begin(), rest.end());
    return objects;
}

// A chain of `levels` one-element arrays below the root dictionary.
QByteArray binaryChain(int levels)
{
    // For levels 3 the objects are the dictionary, "k", then arrays 2 → 3 → 4 with 4 empty: three
    // nested arrays below the root, four levels counting the root.
    std::vector<QByteArray> chain;
    for (int i = 0; i < levels - 1; ++i)
        chain.push_back(array({quint32(i + 3)}));
    chain.push_back(array({}));
    return binaryList(underRootKey(chain));
}

QByteArray xmlChain(int levels)
{
    // The XML twin of binaryChain: `levels` arrays opened and then closed inside the root
    // dictionary.
    QByteArray body = "<key>k</key>";
    body += QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>\n";
}

QByteArray serialized(plist_t root, bool binary)
{
    char* raw = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &raw, &length);
    else
        plist_to_xml(root, &raw, &length);
    // The buffer is copied into out before it is freed, so the result does not depend on
    // libplist's memory.
    QByteArray out(raw, qsizetype(length));
    std::free(raw);
    // The tree is freed here, so a caller must not use root after passing it in.
    plist_free(root);
    return out;
}

class UserDefaultsFileTest : public test::UserDefaultsFixture {};

} // namespace

// ---- Reading files ----

class UserDefaultsFormatTest : public UserDefaultsFileTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(UserDefaultsFormatTest, ReadsEveryKindAndLeavesDatesAndUidsOut)
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "flag", plist_new_bool(1));
    // -42 is passed in its two's-complement unsigned form; the reader must return it as a signed
    // Int of -42.
    plist_dict_set_item(root, "count", plist_new_uint(uint64_t(qint64(-42))));
    plist_dict_set_item(root, "ratio", plist_new_real(0.25));
    plist_dict_set_item(root, "name", plist_new_string("Grüße"));
    plist_dict_set_item(root, "blob", plist_new_data("\0\1", 2));
    // Dates and UIDs, at the top level or inside the array, must read back as nil.
    plist_dict_set_item(root, "when", plist_new_date(100, 0));
    plist_dict_set_item(root, "uid", plist_new_uid(7));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_uint(1));
    plist_array_append_item(list, plist_new_date(5, 0));
    plist_array_append_item(list, plist_new_string("two"));
    plist_dict_set_item(root, "list", list);
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "deep", plist_new_bool(0));
    plist_dict_set_item(root, "map", inner);
    // GetParam() picks binary (true) or XML (false); the assertion below checks the bytes really
    // are in that form.
    const QByteArray bytes = serialized(root, GetParam());
    ASSERT_EQ(bytes.startsWith("bplist"), GetParam());
    writeFile(bytes);

    test::LogCapture log;
    auto d = open();
    // Leaving out the unsupported kinds is silent: not a single log line.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(d->value("flag").kind(), Value::Kind::Bool);
    EXPECT_EQ(d->value("count").kind(), Value::Kind::Int);
    EXPECT_EQ(d->integerValue("count"), -42);
    EXPECT_EQ(d->value("ratio"), Value(0.25));
    EXPECT_EQ(d->value("name"), Value(QStringLiteral("Grüße")));
    EXPECT_EQ(d->value("blob"), Value(QByteArray("\0\1", 2)));
    EXPECT_TRUE(d->value("when").isNil());
    EXPECT_TRUE(d->value("uid").isNil());
    // The date inside the array is left out, so the list shrinks from three items to two.
    EXPECT_EQ(d->value("list"), Value(Value::List{1, "two"}));
    EXPECT_EQ(d->value("map"), Value(Value::Map{{"deep", false}}));
    // A readable file stays in place rather than being moved aside.
    EXPECT_TRUE(QFile::exists(path()));
}

INSTANTIATE_TEST_SUITE_P(BinaryAndXml, UserDefaultsFormatTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

// reason is the exact text expected in the warning, between the file path and "It was moved".
struct CorruptCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* reason;
};

class UserDefaultsCorruptTest : public UserDefaultsFileTest,
                                public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(UserDefaultsCorruptTest, IsReportedMovedAsideAndReplaced)
{
    const QByteArray bad = GetParam().bytes();
    writeFile(bad);
    test::LogCapture log;
    auto d = open();
    // The registered default must still answer after a corrupt file, as the warning promises the
    // built-in settings.
    d->registerDefaults({{"size", 12}});

    EXPECT_EQ(d->value("size"), Value(12));
    // The bad file is renamed to the same path with ".corrupt" appended.
    const QString aside = path() + ".corrupt";
    ASSERT_EQ(log.lines().size(), 1u);
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Warning);
    EXPECT_EQ(line.category, "settings");
    EXPECT_EQ(line.text, QStringLiteral("Could not read the settings file %1: %2. It was moved to "
                                        "%3 and the built-in settings are used.")
                             .arg(path(), QString::fromUtf8(GetParam().reason), aside));
    EXPECT_EQ(readFile(aside), bad) << "the bad file must be kept as it was";

    // A write after the move must create a new file at the original path that a fresh store reads
    // back.
    d->setValue("size", 14);
    ASSERT_TRUE(d->synchronize());
    EXPECT_EQ(UserDefaults(path()).value("size"), Value(14));
}

const CorruptCase kCorruptCases[] = {
    {"Garbage", [] { return QByteArray("\x01\x02 not a settings file \xff"); },
     "it is not a property list"},
    {"Empty", [] { return QByteArray(); }, "it is not a property list"},
    {"TruncatedBinary",
     [] {
         const QByteArray whole = *PropertyList::writeBinary({{"name", "some text"}, {"n", 5}});
         // Dropping the last 9 bytes cuts into the 32-byte trailer, where the position of the
         // offset table is kept.
         return whole.left(whole.size() - 9);
     },
     "the binary property list is truncated or its offset table is damaged"},
    {"BinaryRootIsAnArray", [] { return serialized(plist_new_array(), true); },
     "its root is not a dictionary"},
    {"XmlRootIsAnArray",
     [] { return QByteArray("<?xml version=\"1.0\"?><plist><array><true/></array></plist>"); },
     "its root is not a dictionary"},
    {"XmlJustTooDeep", [] { return xmlChain(PropertyList::kMaxDepth); },
     "it nests deeper than 64 levels"},
    // Deep enough to overflow libplist's stack if it got to parse it.
    {"XmlVeryDeep", [] { return xmlChain(1'000'000); }, "it nests deeper than 64 levels"},
    {"XmlDepthHiddenBehindCommentedCloses",
     [] {
         // A scanner that read the commented closing tags would let libplist overflow.
         constexpr int levels = 400'000;
         // Each <array> gains a comment holding a closing tag, so a scanner that read inside
         // comments would see the depth fall back after every level.
         QByteArray b = xmlChain(levels);
         return b.replace(QByteArray("<array>").repeated(levels),
                          QByteArray("<array><!-- > </array> -->").repeated(levels));
     },
     "it nests deeper than 64 levels"},
    {"BinaryJustTooDeep", [] { return binaryChain(PropertyList::kMaxDepth); },
     "it nests deeper than 64 levels"},
    {"BinaryVeryDeep", [] { return binaryChain(1'000'000); }, "it nests deeper than 64 levels"},
    {"BinaryDeepThroughSharedObjects",
     [] {
         // Two 40-level chains where the second reuses the first: each is shallow enough, but
         // hanging the second below the first's bottom is not.
         std::vector<QByteArray> rest;
         // Chain one occupies objects 2 to 41, each pointing at the next.
         for (int i = 0; i < 39; ++i)
             rest.push_back(array({quint32(i + 3)}));
         rest.push_back(array({quint32(2 + 40)})); // the bottom of chain one: chain two
         // Chain two occupies objects 42 to 81, ending in an empty array.
         for (int i = 0; i < 39; ++i)
             rest.push_back(array({quint32(2 + 40 + i + 1)}));
         rest.push_back(array({}));
         // The root maps "k" to chain two (41 levels with the root) and "j" to chain one, which
         // leads into chain two: 1 + 40 + 40 = 81 levels; a check that did not count a revisited
         // object again would miss it.
         std::vector<QByteArray> objects = underRootKey(rest);
         // The root's first value is chain two, so it is measured (and remembered) first.
         objects[0] = QByteArray(1, char(0xD2)) + ref(1) + ref(2 + 40 + 40) + ref(2 + 40) + ref(2);
         // Object 82 is the second key, "j".
         objects.push_back(QByteArray("\x51j", 2));
         return binaryList(objects);
     },
     "it nests deeper than 64 levels"},
    {"BinaryExpandsExponentially",
     [] {
         // 40 levels of arrays that each point twice at the next: 2^40 nodes once copied.
         std::vector<QByteArray> rest;
         // Each array points twice at the next, so a full copy doubles at every level while the
         // file stays a few hundred bytes; its 42 levels are within the depth limit, so only the
         // size check can reject it.
         for (int i = 0; i < 40; ++i)
             rest.push_back(array({quint32(i + 3), quint32(i + 3)}));
         // A one-byte leaf ends the chain.
         rest.push_back(QByteArray("\x09"));
         return binaryList(underRootKey(rest));
     },
     "it expands to more than 64 MiB"},
    {"BinaryContainsItself", [] { return binaryList(underRootKey({array({2})})); },
     "the binary property list contains itself"},
    {"BinaryRefersToAMissingObject", [] { return binaryList(underRootKey({array({99})})); },
     "the binary property list refers to a missing object"},
    {"BinaryStringRunsPastTheEnd",
     [] {
         // The string object declares a length far beyond the two bytes that follow, so reading it
         // would run past the end of the file.
         return binaryList(underRootKey({QByteArray("\x5f\x12\x7f\xff\xff\xff"
                                                    "ab",
                                                    8)}));
     },
     "object 2 of the binary property list is damaged"},
    // libplist would abort on these when asked for the string.
    {"BinaryStringWithANul",
     [] {
         // A three-character ASCII string with a NUL in the middle; the explicit length keeps the
         // NUL and what follows.
         return binaryList(underRootKey({QByteArray("\x53"
                                                    "a\0b",
                                                    4)}));
     },
     "a string in it contains a NUL character"},
    {"BinaryUtf16KeyWithANul",
     [] {
         // Here the NUL sits in a UTF-16 key, object 1, rather than in a value.
         return binaryList({QByteArray(1, char(0xD1)) + ref(1) + ref(2),
                            QByteArray("\x62\0a\0\0", 5), QByteArray("\x09")});
     },
     "a string in it contains a NUL character"},
    {"XmlStringWithANul",
     [] {
         const char text[] = "<plist><dict><key>k</key><string>a\0b</string></dict></plist>";
         // sizeof less one drops the literal's terminator but keeps the NUL inside the string
         // element.
         return QByteArray(text, sizeof(text) - 1);
     },
     "a string in it contains a NUL character"},
    {"TooLarge", [] { return QByteArray(PropertyList::kMaxBytes + 1, ' '); },
     "it is larger than 16 MiB"},
};

// Each instance is named after its case, so a failure shows which file was used.
INSTANTIATE_TEST_SUITE_P(Files, UserDefaultsCorruptTest, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsFileTest, NestingAtTheLimitIsWrittenAndReadBack)
{
    // The root dictionary is the first level.
    const Value deepest = test::nestedLists(PropertyList::kMaxDepth - 1);
    {
        // The inner scope destroys the store before reopening, so the value must come from the
        // file.
        auto d = open();
        ASSERT_TRUE(d->setValue("deep", deepest));
        ASSERT_TRUE(d->synchronize());
    }
    test::LogCapture log;
    EXPECT_EQ(open()->value("deep"), deepest);
    EXPECT_TRUE(log.lines().empty());

    // The same depth built by hand in XML and in binary must be accepted too, which shows the
    // limit counts the root dictionary as one level.
    writeFile(xmlChain(PropertyList::kMaxDepth - 1));
    EXPECT_EQ(open()->value("k"), deepest);
    writeFile(binaryChain(PropertyList::kMaxDepth - 1));
    EXPECT_EQ(open()->value("k"), deepest);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UserDefaultsFileTest, AFolderAtThePathIsMovedAside)
{
    // A folder stands where the file should be.
    ASSERT_TRUE(QDir().mkpath(path()));
    test::LogCapture log;
    auto d = open();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].text.contains("it is not a regular file"));
    // The folder itself is renamed aside, and the next write then makes a regular file at the
    // path.
    EXPECT_TRUE(QFileInfo(path() + ".corrupt").isDir());
    d->setValue("a", 1);
    EXPECT_TRUE(d->synchronize());
}

TEST_F(UserDefaultsFileTest, SpecialFilesAtThePathAreMovedAsideAtOnce)
{
    using namespace std::chrono_literals;
    const QString fifo = m_dir.filePath("pipe");
    test::makeFifo(fifo);
    // makeFifo reports with gtest assertions, which only leave the helper, so the test stops here
    // if one failed.
    ASSERT_FALSE(HasFatalFailure());
    // An empty target means a FIFO right at the path; the others put a symbolic link there, to the
    // FIFO and to /dev/zero, either of which could block or never end if read.
    for (const QString& target : {QString(), fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(target.isEmpty() ? "FIFO" : target.toStdString());
        QFile::remove(path());
        // Each round starts with neither the file nor an earlier .corrupt entry.
        QFile::remove(path() + ".corrupt");
        if (target.isEmpty())
            test::makeFifo(path());
        else
            test::makeLink(target, path());
        test::LogCapture log;
        // open() must return within 10 seconds, judging the path by its file type, as the "not a
        // regular file" line shows, rather than waiting on its contents.
        const auto answer = test::answerWithin(10s, {fifo, path()}, [&] { return open(); });
        EXPECT_TRUE(answer.inTime) << "start-up must not wait on the settings file";
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.lines()[0].text.contains(": it is not a regular file."))
            << log.lines()[0].text.toStdString();
        // exists() follows links, so isSymLink() also accepts the moved link itself.
        EXPECT_TRUE(QFileInfo(path() + ".corrupt").exists() ||
                    QFileInfo(path() + ".corrupt").isSymLink());
    }
}

TEST_F(UserDefaultsFileTest, TheFileIsKeptFromOtherUsers)
{
    // It holds links to uploaded pictures and account names. Older versions left it 0644 in a
    // 0755 folder; the next write closes both.
    const mode_t umaskBefore = ::umask(022);
    const auto modeOf = [](const QString& p) {
        // lstat does not follow a link, so the mode read is that of the path itself.
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st.st_mode & 0777;
    };
    // This local string hides the fixture's open() for the rest of the test.
    const QString open = m_dir.filePath("open");
    const QString fresh = m_dir.filePath("fresh/config/scrivlet");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    // writeFile only writes to path(), so the file is made there and then moved into the open
    // folder.
    writeFile(*PropertyList::writeBinary({{"earlier", 1}}));
    ASSERT_TRUE(QFile::rename(path(), open + "/defaults.plist"));
    ASSERT_EQ(::chmod(QFile::encodeName(open + "/defaults.plist").constData(), 0644), 0);

    // The open folder holds a 0644 file in a 0755 folder; the fresh folder and its parents do not
    // exist yet.
    for (const QString& folder : {open, fresh}) {
        SCOPED_TRACE(folder.toStdString());
        const QString file = folder + "/defaults.plist";
        test::LogCapture log;
        UserDefaults d(file);
        EXPECT_TRUE(log.lines().empty()) << "the older file is read as it is";
        d.setValue("recent", "https://example.com/a picture");
        ASSERT_TRUE(d.synchronize());
        // The write narrows both the file and its folder, even when they already existed with
        // wider modes.
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(UserDefaults(file).value("recent"), Value("https://example.com/a picture"));
    }
    // Folders made on the way are private too.
    EXPECT_EQ(modeOf(m_dir.filePath("fresh")), 0700u);
    ::umask(umaskBefore);
}
