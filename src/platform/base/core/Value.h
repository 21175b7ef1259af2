// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"
#include "platform/base/geometry/Rect.h"

#include <QByteArray>
#include <QString>

#include <concepts>
#include <map>
#include <memory>
#include <ostream>
#include <typeinfo>
#include <variant>
#include <vector>

namespace scrivlet {

// The value a model hands out by key: what observers see as old and new values, what undo puts
// back, what the settings store holds. It is deliberately small: nil, numbers, strings, data,
// the geometry and colour types, lists and string-keyed maps, plus "custom" values for the few
// model types this layer cannot know (a mark's handles, an object reference).
//
// Numbers compare numerically whatever their kind (true == 1 == 1.0), the way the settings and the
// key-value rules of the models expect.
class Value {
public:
    using List = std::vector<Value>;
    using Map = std::map<QString, Value>;

    enum class Kind {
        Nil,
        Bool,
        Int,
        Double,
        String,
        Data,
        Color,
        Point,
        Size,
        Rect,
        List,
        Map,
        Custom
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T i) : m_v(qint64(i)) {}
    // A pointer would silently turn into a boolean.
    template <typename T> Value(T*) = delete;
    Value(double d) : m_v(d) {}
    Value(const QString& s) : m_v(s) {}
    Value(const char* s) : m_v(QString::fromUtf8(s)) {}
    Value(const QByteArray& d) : m_v(d) {}
    Value(const scrivlet::Color& c) : m_v(c) {}
    Value(const scrivlet::Point& p) : m_v(p) {}
    Value(const scrivlet::Size& s) : m_v(s) {}
    Value(const scrivlet::Rect& r) : m_v(r) {}
    Value(List l) : m_v(std::move(l)) {}
    Value(Map m) : m_v(std::move(m)) {}

    // Wraps any copyable type that has operator==.
    template <typename T> static Value custom(T value);
    // Wraps a shared object; two such values are equal when they point at the same object.
    template <typename T> static Value object(std::shared_ptr<T> object);

    Kind kind() const { return Kind(m_v.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNumber() const
    {
        return kind() == Kind::Bool || kind() == Kind::Int || kind() == Kind::Double;
    }

    // Numeric reads; a non-number answers the fallback.
    double toDouble(double fallback = 0) const;
    qint64 toInt(qint64 fallback = 0) const;
    bool toBool(bool fallback = false) const;

    // Typed reads; nullptr when the value holds something else.
    const QString* string() const { return std::get_if<QString>(&m_v); }
    const QByteArray* data() const { return std::get_if<QByteArray>(&m_v); }
    const scrivlet::Color* color() const { return std::get_if<scrivlet::Color>(&m_v); }
    const scrivlet::Point* point() const { return std::get_if<scrivlet::Point>(&m_v); }
    const scrivlet::Size* size() const { return std::get_if<scrivlet::Size>(&m_v); }
    const scrivlet::Rect* rect() const { return std::get_if<scrivlet::Rect>(&m_v); }
    const List* list() const { return std::get_if<List>(&m_v); }
    const Map* map() const { return std::get_if<Map>(&m_v); }
    template <typename T> const T* custom() const;
    template <typename T> std::shared_ptr<T> object() const;

    bool operator==(const Value& other) const;

    // A short human-readable form for logs and test failures.
    QString debugString() const;

private:
    struct Box {
        virtual ~Box() = default;
        virtual const std::type_info& type() const = 0;
        virtual bool equals(const Box& other) const = 0;
    };
    template <typename T> struct BoxOf final : Box {
        explicit BoxOf(T v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        bool equals(const Box& o) const override
        {
            return o.type() == typeid(T) && static_cast<const BoxOf&>(o).value == value;
        }
        T value;
    };
    using CustomBox = std::shared_ptr<const Box>;

    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, scrivlet::Color,
                 scrivlet::Point, scrivlet::Size, scrivlet::Rect, List, Map, CustomBox>
        m_v;
};

template <typename T> Value Value::custom(T value)
{
    Value v;
    v.m_v = CustomBox(std::make_shared<BoxOf<T>>(std::move(value)));
    return v;
}

template <typename T> Value Value::object(std::shared_ptr<T> object)
{
    return custom(std::move(object));
}

template <typename T> const T* Value::custom() const
{
    const auto* box = std::get_if<CustomBox>(&m_v);
    if (!box || !*box || (*box)->type() != typeid(T))
        return nullptr;
    return &static_cast<const BoxOf<T>&>(**box).value;
}

template <typename T> std::shared_ptr<T> Value::object() const
{
    const auto* p = custom<std::shared_ptr<T>>();
    return p ? *p : nullptr;
}

// Lets test failures print values readably.
inline void PrintTo(const Value& v, std::ostream* os)
{
    *os << v.debugString().toStdString();
}

} // namespace scrivlet
