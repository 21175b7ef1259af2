// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/Observable.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// A small model: "width" and "height" are stored, "area" is derived from both and is expensive
// enough that the model caches it, dropping the cache inside the change bracket.
class Box : public Observable {
public:
    void setWidth(double w)
    {
        // When the value is unchanged, no scope is opened, so nothing is announced.
        // AnnouncesOldAndNewValues expects one change after two setWidth(5) calls.
        if (w == m_width)
            return;
        // The scope spans the assignment and the cache drop. Observers are expected to get the
        // value from before the scope and the value from after it.
        ChangeScope scope(*this, "width");
        m_width = w;
        // The cache is dropped inside the scope, so the next area() read recomputes the area from
        // the new sides.
        m_cachedArea.reset();
    }
    void setHeight(double h)
    {
        if (h == m_height)
            return;
        ChangeScope scope(*this, "height");
        m_height = h;
        m_cachedArea.reset();
    }
    void setBoth(double w, double h)
    {
        // The outer "width" scope encloses the nested scopes of setWidth and setHeight.
        // NestedChangesMergeIntoOneAnnouncement expects one announcement per key. For setBoth(4,
        // 5), area goes from 6 to 20 once, with no step through 12 (that is, 4 × 3).
        ChangeScope scope(*this, "width");
        setWidth(w);
        setHeight(h);
    }
    double area() const
    {
        // The area is computed lazily and cached. m_cachedArea is mutable so that this const
        // method can fill it.
        if (!m_cachedArea)
            m_cachedArea = m_width * m_height;
        return *m_cachedArea;
    }
    void insertItem(size_t at, const QString& s)
    {
        // A to-many change carries its kind and its index. The test expects the inserted item as
        // the new value and nil as the old value.
        ChangeScope scope(*this, "items", ChangeKind::Insertion, {at});
        m_items.insert(m_items.begin() + qsizetype(at), s);
    }
    void removeItem(size_t at)
    {
        // For a removal, the test expects the removed item as the old value and nil as the new
        // value.
        ChangeScope scope(*this, "items", ChangeKind::Removal, {at});
        m_items.erase(m_items.begin() + qsizetype(at));
    }

    // Each key name maps to a stored or derived field. Any other key gives an empty Value.
    Value value(const QString& key) const override
    {
        if (key == "width")
            return m_width;
        if (key == "height")
            return m_height;
        if (key == "area")
            return area();
        if (key == "items") {
            // The items are handed out as a list copy of the stored strings.
            Value::List l;
            for (const auto& s : m_items)
                l.emplace_back(s);
            return l;
        }
        return {};
    }
    bool setValue(const QString& key, const Value& v) override
    {
        // Only "width" is settable, and only from a number. qint64(8) is accepted, while "wide"
        // and "colour" return false.
        if (key == "width" && v.isNumber()) {
            setWidth(v.toDouble());
            return true;
        }
        return false;
    }
    QStringList keysAffecting(const QString& key) const override
    {
        // Declaring area's dependence on width and height is what lets observers of "area" hear
        // when either side changes.
        if (key == "area")
            return {"width", "height"};
        return {};
    }

private:
    double m_width = 2;
    double m_height = 3;
    mutable std::optional<double> m_cachedArea;
    std::vector<QString> m_items;
};

struct Recorder {
    std::vector<Change> changes;
    // The callback captures the Recorder by pointer, so the Recorder must outlive the observation.
    Observable::Observer fn()
    {
        return [this](const Change& c) { changes.push_back(c); };
    }
};

} // namespace

TEST(Observable, AnnouncesOldAndNewValues)
{
    Box box;
    Recorder r;
    // The token is kept in a variable, because dropping it would end the observation.
    auto token = box.observe("width", r.fn());
    box.setWidth(5);
    box.setWidth(5); // no change, no announcement
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].key, "width");
    EXPECT_EQ(r.changes[0].oldValue, Value(2.0));
    EXPECT_EQ(r.changes[0].newValue, Value(5.0));
    EXPECT_FALSE(r.changes[0].isPrior);
}

TEST(Observable, DerivedKeySeesOldValueEvenThroughACache)
{
    Box box;
    // Calling area() here fills the cache with 2 × 3 = 6 before observing. The old value must then
    // be taken before the cache is dropped.
    EXPECT_EQ(box.area(), 6); // fill the cache
    Recorder r;
    auto token = box.observe("area", r.fn());
    box.setWidth(10);
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].oldValue, Value(6.0));
    // The new area is 10 × 3 = 30.
    EXPECT_EQ(r.changes[0].newValue, Value(30.0));
}

TEST(Observable, NestedChangesMergeIntoOneAnnouncement)
{
    Box box;
    Recorder area, width, height;
    auto t1 = box.observe("area", area.fn());
    auto t2 = box.observe("width", width.fn());
    auto t3 = box.observe("height", height.fn());
    box.setBoth(4, 5);
    ASSERT_EQ(area.changes.size(), 1u);
    EXPECT_EQ(area.changes[0].oldValue, Value(6.0));
    EXPECT_EQ(area.changes[0].newValue, Value(20.0));
    ASSERT_EQ(width.changes.size(), 1u);
    EXPECT_EQ(width.changes[0].newValue, Value(4.0));
    EXPECT_EQ(height.changes.size(), 1u);
}

TEST(Observable, PriorAndInitialOptions)
{
    Box box;
    Recorder r;
    // With initial, the current value (2) is delivered at once. With prior, a change marked
    // isPrior that holds the old value is delivered before the set. The usual change follows, for
    // three in all.
    auto token = box.observe("width", r.fn(), {.initial = true, .prior = true});
    box.setWidth(7);
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[0].newValue, Value(2.0)); // initial
    EXPECT_TRUE(r.changes[1].isPrior);
    EXPECT_EQ(r.changes[1].oldValue, Value(2.0));
    EXPECT_FALSE(r.changes[2].isPrior);
    EXPECT_EQ(r.changes[2].newValue, Value(7.0));
}

TEST(Observable, ToManyChangesCarryIndexesAndObjects)
{
    Box box;
    // The first item is inserted before observing, so only the two later changes are recorded.
    box.insertItem(0, "a");
    Recorder r;
    auto token = box.observe("items", r.fn());
    box.insertItem(1, "b");
    // "a" is still at index 0 after "b" was inserted at index 1.
    box.removeItem(0);
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[0].kind, ChangeKind::Insertion);
    EXPECT_EQ(r.changes[0].indexes, std::vector<size_t>{1});
    EXPECT_EQ(r.changes[0].newValue, Value(Value::List{Value("b")}));
    EXPECT_TRUE(r.changes[0].oldValue.isNil());
    EXPECT_EQ(r.changes[1].kind, ChangeKind::Removal);
    EXPECT_EQ(r.changes[1].oldValue, Value(Value::List{Value("a")}));
    EXPECT_TRUE(r.changes[1].newValue.isNil());
}

TEST(Observable, TokensUnregisterAndMayOutliveTheObject)
{
    Recorder r;
    // The observation is declared outside the block so that it outlives the box.
    Observation token;
    {
        Box box;
        token = box.observe("width", r.fn());
        box.setWidth(3);
        // After the reset, setWidth(4) goes unrecorded. The second observation ends when the box
        // is destroyed.
        token.reset();
        box.setWidth(4);
        token = box.observe("width", r.fn());
    }
    EXPECT_FALSE(token.isActive());
    token.reset(); // the object is gone: nothing to do, nothing to crash
    // Only the change from setWidth(3) was recorded.
    EXPECT_EQ(r.changes.size(), 1u);
}

TEST(Observable, ObserversMayRemoveOthersWhileBeingCalled)
{
    Box box;
    int secondCalls = 0;
    Observation second;
    // first resets second during the same announcement, before second's turn, so second is never
    // called.
    auto first = box.observe("width", [&](const Change&) { second.reset(); });
    second = box.observe("width", [&](const Change&) { ++secondCalls; });
    Observation added;
    // An observation added during an announcement is expected to stay registered.
    auto third = box.observe("width", [&](const Change&) {
        if (!added.isActive())
            added = box.observe("height", [](const Change&) {});
    });
    box.setWidth(9);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_TRUE(added.isActive());
}

TEST(Observable, KeyValueAccessByName)
{
    Box box;
    EXPECT_TRUE(box.setValue("width", Value(qint64(8))));
    EXPECT_EQ(box.value("width"), Value(8));
    EXPECT_FALSE(box.setValue("width", Value("wide")));
    EXPECT_FALSE(box.setValue("colour", Value(1)));
}

TEST(Value, NumbersCompareNumerically)
{
    // Numbers compare by value, so true equals 1 and 1 equals 1.0. The string "1" is not equal to
    // the number 1, and an empty Value equals nullptr.
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(), Value(nullptr));
    // NaN has no integer value, so toInt returns the given fallback, 7.
    EXPECT_EQ(Value(std::nan("")).toInt(7), 7);
    auto a = std::make_shared<int>(1);
    // Object values compare by pointer identity, so two separate ints that both hold 1 are
    // unequal.
    EXPECT_EQ(Value::object(a), Value::object(a));
    EXPECT_NE(Value::object(a), Value::object(std::make_shared<int>(1)));
    EXPECT_EQ(*Value::custom(std::vector<int>{1, 2}).custom<std::vector<int>>(),
              (std::vector<int>{1, 2}));
}
