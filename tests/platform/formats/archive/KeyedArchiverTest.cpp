// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyedArchiveTestSupport.h"

#include "platform/formats/archive/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// The class given by both Chain and SelfContaining, so refusal messages name "Sample".
const ArchiveClass kSampleClass{QStringLiteral("Sample"), {QStringLiteral("NSObject")}};

// An object that archives a chain of `depth` objects below itself.
class Chain final : public KeyedEncodable {
public:
    // Chain(n) makes a fresh Chain(n - 1) inside encode, so Chain(27) archives 28 objects in all,
    // one per level.
    explicit Chain(int depth) : m_depth(depth) {}
    ArchiveClass archiveClass() const override { return kSampleClass; }
    void encode(KeyedArchiver& archiver) const override
    {
        if (m_depth > 0)
            archiver.encodeObject(QStringLiteral("next"), Chain(m_depth - 1));
    }

private:
    int m_depth;
};

// An object that puts itself under one of its own keys.
class SelfContaining final : public KeyedEncodable {
public:
    ArchiveClass archiveClass() const override { return kSampleClass; }
    void encode(KeyedArchiver& archiver) const override
    {
        // Encodes the very object being encoded, so the archiver meets it again before it is
        // finished; the expected refusal is "a Sample contains itself".
        archiver.encodeObject(QStringLiteral("me"), *this);
    }
};

// `reason` only needs to be a substring of the archiver's error, so messages can add context
// around it.
struct RefusalCase {
    const char* name;
    std::function<void(KeyedArchiver&)> encode;
    const char* reason;
};

class KeyedArchiverRefusal : public testing::TestWithParam<RefusalCase> {};

} // namespace

// Each of these would give a file our own reader refuses (or libplist would cut short), so the
// archive fails instead of being written.
TEST_P(KeyedArchiverRefusal, FailsWithAClearReason)
{
    const RefusalCase& c = GetParam();
    // Every case is encoded under the "root" key of a fresh archiver; finish() must then return
    // nothing and leave an error containing `reason`.
    const LambdaEncodable root(kSampleClass, c.encode);
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("root"), root);
    EXPECT_EQ(archiver.finish(), std::nullopt);
    EXPECT_TRUE(archiver.error().contains(QString::fromUtf8(c.reason)))
        << archiver.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedArchiverRefusal,
    testing::Values(
        RefusalCase{"NaNDouble",
                    [](KeyedArchiver& a) { a.encodeDouble(QStringLiteral("d"), std::nan("")); },
                    "\"d\" is not a finite number"},
        RefusalCase{"InfiniteFloat",
                    [](KeyedArchiver& a) {
                        a.encodeFloat(QStringLiteral("size"),
                                      std::numeric_limits<float>::infinity());
                    },
                    "\"size\" is not a finite number"},
        RefusalCase{"NaNNumber",
                    [](KeyedArchiver& a) { a.encodeNumber(QStringLiteral("n"), std::nan("")); },
                    "a number is not finite"},
        RefusalCase{"NaNPoint",
                    [](KeyedArchiver& a) {
                        a.encodePoints(QStringLiteral("handles"),
                                       std::vector<Point>{{1, 2}, {std::nan(""), 0}});
                    },
                    "a point is not finite"},
        RefusalCase{"NulInString",
                    [](KeyedArchiver& a) {
                        // The NUL character sits inside the value, after "a", not in the key.
                        a.encodeString(QStringLiteral("s"), QStringLiteral("a") + QChar(0));
                    },
                    "a string contains a NUL character"},
        RefusalCase{"NulInKey",
                    [](KeyedArchiver& a) {
                        // The NUL sits in the middle of the key.
                        a.encodeBool(QStringLiteral("k") + QChar(0) + QStringLiteral("x"), true);
                    },
                    "cannot be a key"},
        RefusalCase{"FormatKey", [](KeyedArchiver& a) { a.encodeInt(QStringLiteral("$class"), 1); },
                    "\"$class\" cannot be a key"},
        RefusalCase{"EmptyKey", [](KeyedArchiver& a) { a.encodeInt(QString(), 1); },
                    "cannot be a key"},
        RefusalCase{"KeyTwice",
                    [](KeyedArchiver& a) {
                        // The second write uses a different type, and the key is still refused as
                        // written twice.
                        a.encodeBool(QStringLiteral("hasShadow"), true);
                        a.encodeFloat(QStringLiteral("hasShadow"), 1);
                    },
                    "the key \"hasShadow\" is written twice"},
        RefusalCase{
            "SelfContaining",
            [](KeyedArchiver& a) { a.encodeObject(QStringLiteral("inner"), SelfContaining()); },
            "a Sample contains itself"},
        RefusalCase{"TooDeep",
                    [](KeyedArchiver& a) { a.encodeObject(QStringLiteral("next"), Chain(40)); },
                    "objects nest deeper than 28 levels"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// finish() works only once: anything encoded afterwards is not reported when written but surfaces
// at the next finish(), which returns nothing with this exact message.
TEST(KeyedArchiver, FinishEndsTheArchiver)
{
    KeyedArchiver archiver;
    archiver.encodeInt(QStringLiteral("n"), 1);
    ASSERT_TRUE(archiver.finish());
    archiver.encodeInt(QStringLiteral("m"), 2);
    EXPECT_EQ(archiver.finish(), std::nullopt);
    EXPECT_EQ(archiver.error(), QStringLiteral("the archive was already finished"));
}

TEST(KeyedArchiver, DeepestAllowedNestingStillWrites)
{
    // 27 objects below the root: the writer's limit, which the reader must then take.
    EXPECT_TRUE(KeyedArchiver::archiveRoot(Chain(27)));
}
