// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/UserDefaults.h"
#include "UserDefaultsFixture.h"
#include "platform/formats/plist/PropertyList.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace scrivlet;

namespace {

class UserDefaultsTest : public test::UserDefaultsFixture {};

} // namespace

// ---- Persistence ----

TEST_F(UserDefaultsTest, ValuesSurviveARestartWithTheirKinds)
{
    // The values cover every storable kind, including an integer beyond 32 bits, data with NUL and
    // 0xff bytes, and an empty list and map, so kind as well as value must survive.
    const Value::Map stored{
        {"flag", true},
        {"count", qint64(-9'000'000'000)},
        {"ratio", 0.1},
        {"name", QStringLiteral("Grüße ✓")},
        {"blob", QByteArray("a\0b\xff", 4)},
        {"list", Value::List{1, "two", Value::List{}}},
        {"map", Value::Map{{"inner", 2.5}, {"empty", Value::Map{}}}},
    };
    {
        // The scope ends before reopening, so the file is the second store's only source.
        auto d = open();
        for (const auto& [k, v] : stored)
            ASSERT_TRUE(d->setValue(k, v));
        ASSERT_TRUE(d->synchronize());
    }
    auto d = open();
    for (const auto& [k, v] : stored) {
        EXPECT_EQ(d->value(k), v) << k.toStdString();
        EXPECT_EQ(d->value(k).kind(), v.kind()) << k.toStdString();
    }
}

TEST_F(UserDefaultsTest, ChangesAreWrittenTogetherOnTheNextTurnOfTheEventLoop)
{
    auto d = open();
    d->setValue("a", 1);
    d->setValue("b", 2);
    EXPECT_FALSE(QFile::exists(path())) << "each change must not write on its own";
    // One turn of the event loop writes both changes at once.
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(path()));
    UserDefaults reread(path());
    EXPECT_EQ(reread.value("a"), Value(1));
    EXPECT_EQ(reread.value("b"), Value(2));
}

TEST_F(UserDefaultsTest, DestructionWritesPendingChanges)
{
    // The temporary store is destroyed at the end of this statement, before the second open(), so
    // its destructor must write the change.
    open()->setValue("pending", "yes");
    EXPECT_EQ(open()->value("pending"), Value("yes"));
}

TEST_F(UserDefaultsTest, RegisteredValuesAreNeverWritten)
{
    {
        auto d = open();
        d->registerDefaults({{"registered", 1}});
        d->setValue("stored", 2);
        d->setValue("registered", 1); // the registered value, stored on purpose
        // "registered" was set explicitly to its registered value and is persisted despite
        // matching; "other" is only registered and must not reach the file.
        d->registerDefaults({{"other", 3}});
        ASSERT_TRUE(d->synchronize());
    }
    auto d = open();
    EXPECT_EQ(d->value("stored"), Value(2));
    EXPECT_EQ(d->value("registered"), Value(1));
    EXPECT_TRUE(d->value("other").isNil());
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndRetried)
{
    // A file where the store's folder should be.
    QFile blocker(m_dir.filePath("blocked"));
    // Closing leaves an empty regular file named blocked, so the store cannot make its folder
    // there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = m_dir.filePath("blocked/defaults.plist");
    UserDefaults d(target);
    test::LogCapture log;
    d.setValue("a", 1);
    // The failed write reports false and logs one line in the settings category.
    EXPECT_FALSE(d.synchronize());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "settings");
    EXPECT_TRUE(log.lines()[0].text.startsWith("Could not write the settings file " + target));

    ASSERT_TRUE(QFile::remove(m_dir.filePath("blocked")));
    // The change is still pending after the failure, so once the blocker is gone the same call
    // writes it.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(target).value("a"), Value(1));
}

TEST(UserDefaultsStandard, LivesInTheUsersConfigFolder)
{
    // The test main points XDG_CONFIG_HOME at a private folder of the run.
    EXPECT_EQ(UserDefaults::standard().filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/scrivlet/defaults.plist");
    // standard() returns the same instance on every call.
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}

// A real process that changes a setting and ends without synchronising or running its event
// loop: the store's destruction at exit must write the change.
TEST(UserDefaultsProcess, PendingChangesAreWrittenWhenTheProgramEnds)
{
    // In the child process this variable names the file; the parent branch below sets it.
    if (const QString childPath = qEnvironmentVariable("SCRIVLET_DEFAULTS_CHILD");
        !childPath.isEmpty()) {
        // static, so its destruction happens at process exit, after the test returns, with neither
        // synchronize nor the event loop having run.
        static UserDefaults store(childPath);
        store.setValue("launches", 3);
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.plist");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SCRIVLET_DEFAULTS_CHILD", file);
    QProcess child;
    child.setProcessEnvironment(env);
    // The test binary runs itself again, limited to this one test, where the child branch takes
    // over.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=UserDefaultsProcess.PendingChangesAreWrittenWhenTheProgramEnds"});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(UserDefaults(file).integerValue("launches"), 3);
}

// ---- Domains and values ----

TEST_F(UserDefaultsTest, RemovalFallsBackToTheRegisteredValue)
{
    auto d = open();
    d->registerDefaults({{"size", 12}, {"name", "a"}});
    // A nil in a registration is ignored, so "ignored" stays nil.
    d->registerDefaults({{"size", 13}, {"ignored", Value()}});
    EXPECT_EQ(d->value("size"), Value(13)) << "a later registration wins";
    EXPECT_EQ(d->value("name"), Value("a")) << "registrations merge";
    EXPECT_TRUE(d->value("ignored").isNil());

    EXPECT_TRUE(d->setValue("size", 20));
    d->registerDefaults({{"size", 30}});
    EXPECT_EQ(d->value("size"), Value(20)) << "the persistent domain comes first";
    // Removing the stored value exposes the latest registration, 30.
    d->remove("size");
    EXPECT_EQ(d->value("size"), Value(30));
    EXPECT_TRUE(d->setValue("size", 40));
    // Setting nil is accepted and acts as remove.
    EXPECT_TRUE(d->setValue("size", Value()));
    EXPECT_EQ(d->value("size"), Value(30)) << "setting nil removes";
    EXPECT_TRUE(d->value("unknown").isNil());
}

TEST_F(UserDefaultsTest, ValuesAFileCannotHoldAreRefused)
{
    auto d = open();
    d->setValue("k", "kept");
    // Each entry is refused: kinds a property list cannot hold, a nil or unsupported kind nested
    // in a container, a NUL in a string or a key, and nesting one level past kMaxDepth once the
    // root dictionary is counted.
    const Value refused[] = {
        Color::rgb(1, 0, 0),
        Point(1, 2),
        Rect(0, 0, 1, 1),
        Value::custom(5),
        Value::List{1, Size(2, 3)},
        Value::Map{{"nil", Value()}},
        QString::fromUtf8("a\0b", 3),
        Value::Map{{QString::fromUtf8("a\0b", 3), 1}},
        test::nestedLists(PropertyList::kMaxDepth),
    };
    test::LogCapture log;
    // A refused value must leave "kept" in place, and each one logs a line.
    for (const Value& v : refused) {
        EXPECT_FALSE(d->setValue("k", v)) << v.debugString().toStdString();
        EXPECT_EQ(d->value("k"), Value("kept"));
    }
    EXPECT_EQ(log.lines().size(), std::size(refused));
    // A key containing NUL is refused too; it comes after the log count checked above.
    EXPECT_FALSE(d->setValue(QString::fromUtf8("k\0", 2), 1));
}

struct CoercionCase {
    const char* name;
    Value stored;
    bool boolean;
    qint64 integer;
    double real;
    float single;
    std::optional<QString> string;
};

class UserDefaultsCoercionTest : public UserDefaultsTest,
                                 public ::testing::WithParamInterface<CoercionCase> {};

TEST_P(UserDefaultsCoercionTest, TypedReads)
{
    // Each case stores one value and reads it through all five typed getters.
    const CoercionCase& c = GetParam();
    auto d = open();
    ASSERT_TRUE(d->setValue("k", c.stored));
    EXPECT_EQ(d->boolValue("k"), c.boolean);
    EXPECT_EQ(d->integerValue("k"), c.integer);
    EXPECT_EQ(d->doubleValue("k"), c.real);
    EXPECT_EQ(d->floatValue("k"), c.single);
    EXPECT_EQ(d->stringValue("k"), c.string);
}

const qint64 kMaxInt = std::numeric_limits<qint64>::max();
const float kInfinity = std::numeric_limits<float>::infinity();

// Integers truncate reals toward zero (3.9 → 3, -3.9 → -3), and a real too large for qint64 gives
// 0, while an overflowing digit string clamps to kMaxInt. Strings parse only a leading number:
// "3.5e2 px" is 3 as an integer but 350 as a real. YES, " yes ", TRUE and non-zero numbers are
// true. A float of ±1e300 overflows to ±infinity. Data, lists and a missing key give zeros and no
// string.
const CoercionCase kCoercionCases[] = {
    {"True", true, true, 1, 1, 1, "1"},
    {"False", false, false, 0, 0, 0, "0"},
    {"Zero", 0, false, 0, 0, 0, "0"},
    {"Integer", 42, true, 42, 42, 42, "42"},
    {"Negative", -7, true, -7, -7, -7, "-7"},
    {"Real", 3.9, true, 3, 3.9, 3.9f, "3.9"},
    {"NegativeReal", -3.9, true, -3, -3.9, -3.9f, "-3.9"},
    {"SmallReal", 0.1, true, 0, 0.1, 0.1f, "0.1"},
    {"HugeReal", 1e300, true, 0, 1e300, kInfinity, "1e+300"},
    {"HugeNegativeReal", -1e300, true, 0, -1e300, -kInfinity, "-1e+300"},
    {"Yes", "YES", true, 0, 0, 0, "YES"},
    {"YesLowerWithBlanks", " yes ", true, 0, 0, 0, " yes "},
    {"TrueWord", "TRUE", true, 0, 0, 0, "TRUE"},
    {"No", "NO", false, 0, 0, 0, "NO"},
    {"FalseWord", "False", false, 0, 0, 0, "False"},
    {"One", "1", true, 1, 1, 1, "1"},
    {"ZeroString", "0", false, 0, 0, 0, "0"},
    {"LeadingNumber", "  12abc", true, 12, 12, 12, "  12abc"},
    {"SignedString", "-5", true, -5, -5, -5, "-5"},
    {"RealString", "3.5e2 px", true, 3, 350, 350, "3.5e2 px"},
    {"OverflowingString", "99999999999999999999", true, kMaxInt, 1e20, 1e20f,
     "99999999999999999999"},
    {"Word", "maybe", false, 0, 0, 0, "maybe"},
    {"EmptyString", "", false, 0, 0, 0, ""},
    {"Data", QByteArray("1"), false, 0, 0, 0, std::nullopt},
    {"List", Value::List{1}, false, 0, 0, 0, std::nullopt},
    {"Missing", Value(), false, 0, 0, 0, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Values, UserDefaultsCoercionTest, ::testing::ValuesIn(kCoercionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsTest, ObjectReadsAnswerOnlyTheirOwnKind)
{
    auto d = open();
    d->setValue("data", QByteArray("x"));
    d->setValue("list", Value::List{1});
    d->setValue("map", Value::Map{{"a", 1}});
    d->setValue("string", "x");
    EXPECT_EQ(d->dataValue("data"), QByteArray("x"));
    EXPECT_EQ(d->listValue("list"), Value::List{1});
    EXPECT_EQ(d->mapValue("map"), (Value::Map{{"a", 1}}));
    // A string is not converted to data, list or map, and a missing key gives none of them.
    for (const char* key : {"string", "missing"}) {
        EXPECT_FALSE(d->dataValue(key));
        EXPECT_FALSE(d->listValue(key));
        EXPECT_FALSE(d->mapValue(key));
    }
    // Nor do the object getters convert between their own kinds.
    EXPECT_FALSE(d->dataValue("list"));
    EXPECT_FALSE(d->listValue("map"));
    EXPECT_FALSE(d->mapValue("data"));
}

// ---- Observation ----

struct Seen {
    // Only the two values are kept, so whole sequences of changes compare with ==.
    Value oldValue;
    Value newValue;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen as old -> new when the sequences differ.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << s.oldValue.debugString().toStdString() << " -> "
        << s.newValue.debugString().toStdString();
}

TEST_F(UserDefaultsTest, ObserversHearEveryChangeOfTheEffectiveValue)
{
    auto d = open();
    std::vector<Seen> seen;
    // Only changes of the visible value are reported, so calls that leave it as it was add nothing
    // to seen.
    const Observation token = d->observe("size", [&](const Change& c) {
        seen.push_back({c.oldValue, c.newValue});
    });

    d->registerDefaults({{"size", 12}}); // an unset key gains a value
    d->setValue("size", 14);
    d->setValue("size", 14);             // no change
    d->remove("size");                   // back to the registered value
    d->setValue("size", 12);             // stored, but nothing visible changes
    d->registerDefaults({{"size", 20}}); // hidden behind the stored value
    d->remove("size");
    d->remove("size");                   // nothing left to remove
    d->registerDefaults({{"size", 20}}); // same registration again

    // Traced: registering 12 gives nil→12, setting 14 gives 12→14, the first remove gives 14→12,
    // the second remove exposes the newer registration, 12→20; the repeated set, the stored 12,
    // the hidden registration, the empty remove and the repeated registration change nothing
    // visible.
    const std::vector<Seen> expected{{Value(), 12}, {12, 14}, {14, 12}, {12, 20}};
    EXPECT_EQ(seen, expected);
}

TEST_F(UserDefaultsTest, ARegistrationIsAnnouncedAsAWhole)
{
    auto d = open();
    // b holds a stored value, so registering b changes nothing visible.
    d->setValue("b", 1);
    std::vector<Value> otherKeySeenFromA;
    std::vector<QString> announced;
    const auto record = [&](const Change& change) { announced.push_back(change.key); };
    const Observation a = d->observe("a", [&](const Change& change) {
        record(change);
        // Reading c from inside a's observer shows whether the whole registration was applied
        // before anyone was told.
        otherKeySeenFromA.push_back(d->value("c"));
    });
    const Observation b = d->observe("b", record);
    const Observation c = d->observe("c", record);

    d->registerDefaults({{"a", 1}, {"b", 2}, {"c", 3}});
    EXPECT_EQ(announced, (std::vector<QString>{"a", "c"})) << "b is hidden by its stored value";
    // a's observer already sees c as 3, so every key is registered before the first announcement.
    EXPECT_EQ(otherKeySeenFromA, std::vector<Value>{3});
}
