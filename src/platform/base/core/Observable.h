// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace scrivlet {

class Observable;

enum class ChangeKind { Setting, Insertion, Removal, Replacement };

// One announced change of one key. Observers of a to-many key ("graphics") get the kind and the
// indexes; old and new values then hold the removed or inserted objects as lists.
struct Change {
    QString key;
    ChangeKind kind = ChangeKind::Setting;
    Value oldValue;
    Value newValue;
    std::vector<size_t> indexes;
    // True for the announcement before the change (only sent to observers that asked for it).
    bool isPrior = false;
};

struct ObserveOptions {
    bool initial = false; // call once at once, with the current value as the new value
    bool prior = false;   // also call before each change, with the old value
};

// Keeps an observer registered for as long as it lives. Either side may go first: an observation
// outliving its object does nothing when destroyed.
class Observation {
public:
    Observation() = default;
    ~Observation() { reset(); }
    Observation(Observation&& o) noexcept = default;
    Observation& operator=(Observation&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_registry = std::move(o.m_registry);
            m_entry = std::move(o.m_entry);
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    void reset();
    bool isActive() const;

private:
    friend class Observable;
    struct Entry;
    struct Registry;
    Observation(std::weak_ptr<Registry> r, std::shared_ptr<Entry> e)
        : m_registry(std::move(r)), m_entry(std::move(e))
    {
    }
    std::weak_ptr<Registry> m_registry;
    std::shared_ptr<Entry> m_entry;
};

// The one change-announcement mechanism of the models. A setter returns early when nothing
// changes, otherwise it opens a ChangeScope around the whole change (including the dropping of
// any cache derived from it), so observers asking for an old value get it computed from the state
// before the setter ran and the new value from the state after it.
//
// Derived keys: a subclass names, per derived key, the keys it depends on (keysAffecting). When
// one of those changes and someone observes the derived key, the derived key is announced too,
// with its old value read before the change. Nested announcements of the same key are merged into
// the outermost one.
//
// Observers may add or remove observations, on this object or others, while being called.
// Main thread only.
class Observable {
public:
    using Observer = std::function<void(const Change&)>;

    Observable();
    virtual ~Observable();
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    [[nodiscard]] Observation observe(const QString& key, Observer observer,
                                      ObserveOptions options = {});

    // Key-value access by name. The base answers nil and refuses every key.
    virtual Value value(const QString& key) const;
    // Answers false when the key is unknown or the value has the wrong type.
    virtual bool setValue(const QString& key, const Value& value);

    // The keys whose change changes the derived key; none by default.
    virtual QStringList keysAffecting(const QString& derivedKey) const;

    bool hasObservers(const QString& key) const;

    // Brackets one change of a key. Prefer the ChangeScope guard.
    void willChange(const QString& key, ChangeKind kind = ChangeKind::Setting,
                    std::vector<size_t> indexes = {});
    void didChange(const QString& key);

    class ChangeScope {
    public:
        ChangeScope(Observable& o, const QString& key, ChangeKind kind = ChangeKind::Setting,
                    std::vector<size_t> indexes = {})
            : m_object(o), m_key(key)
        {
            m_object.willChange(m_key, kind, std::move(indexes));
        }
        ~ChangeScope() { m_object.didChange(m_key); }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        Observable& m_object;
        QString m_key;
    };

private:
    struct Pending;
    struct Frame;
    Value valueForChange(const QString& key, ChangeKind kind,
                         const std::vector<size_t>& indexes) const;
    void deliver(const QString& key, const Change& change, bool prior);

    std::shared_ptr<Observation::Registry> m_registry;
    std::vector<Frame> m_frames;
    std::vector<Pending> m_pending;
};

} // namespace scrivlet
