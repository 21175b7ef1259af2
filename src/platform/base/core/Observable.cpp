// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/Observable.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace scrivlet {

// The alive flag lets a delivery skip this entry once reset() has run, even while that delivery
// still holds a copy of the entry list.
struct Observation::Entry {
    QString key;
    Observable::Observer observer;
    ObserveOptions options;
    bool alive = true;
};

struct Observation::Registry {
    // Each observed key has its own vector of entries, in registration order. A key whose vector
    // empties is erased, so hasObservers only needs to look the key up.
    std::map<QString, std::vector<std::shared_ptr<Entry>>> byKey;

    void remove(const std::shared_ptr<Entry>& e)
    {
        auto it = byKey.find(e->key);
        if (it == byKey.end())
            return;
        std::erase(it->second, e);
        if (it->second.empty())
            byKey.erase(it);
    }
};

// One key whose announcement is open: its old value and how deeply it is nested.
struct Observable::Pending {
    QString key;
    int depth = 0;
    ChangeKind kind = ChangeKind::Setting;
    std::vector<size_t> indexes;
    Value oldValue;
};

// One willChange call, with the keys it opened (the key and the derived keys it affects).
struct Observable::Frame {
    QString key;
    std::vector<QString> opened;
};

void Observation::reset()
{
    if (!m_entry)
        return;
    m_entry->alive = false;
    // The registry is held weakly, so once the Observable is destroyed the lock fails and only the
    // token's own references are dropped.
    if (auto r = m_registry.lock())
        r->remove(m_entry);
    m_entry.reset();
    m_registry.reset();
}

bool Observation::isActive() const
{
    return m_entry && m_entry->alive && !m_registry.expired();
}

Observable::Observable() : m_registry(std::make_shared<Observation::Registry>()) {}

Observable::~Observable() = default;

Observation Observable::observe(const QString& key, Observer observer, ObserveOptions options)
{
    auto entry = std::make_shared<Observation::Entry>();
    entry->key = key;
    entry->observer = std::move(observer);
    entry->options = options;
    // The entry is registered before the initial call. The initial Change has kind Setting, a nil
    // old value and isPrior false.
    m_registry->byKey[key].push_back(entry);
    Observation token(m_registry, entry);
    if (options.initial) {
        Change c;
        c.key = key;
        c.newValue = value(key);
        entry->observer(c);
    }
    return token;
}

Value Observable::value(const QString&) const
{
    return {};
}

bool Observable::setValue(const QString&, const Value&)
{
    return false;
}

QStringList Observable::keysAffecting(const QString&) const
{
    return {};
}

bool Observable::hasObservers(const QString& key) const
{
    return m_registry->byKey.contains(key);
}

Value Observable::valueForChange(const QString& key, ChangeKind kind,
                                 const std::vector<size_t>& indexes) const
{
    // For a to-many change, indexes {0, 3} on a three-element list pick only element 0, because
    // out-of-range indexes are skipped. A value that is not a list yields an empty list.
    const Value whole = value(key);
    if (kind == ChangeKind::Setting)
        return whole;
    // To-many changes carry only the objects at the changed indexes.
    Value::List picked;
    if (const auto* list = whole.list())
        for (size_t i : indexes)
            if (i < list->size())
                picked.push_back((*list)[i]);
    return Value(std::move(picked));
}

void Observable::willChange(const QString& key, ChangeKind kind, std::vector<size_t> indexes)
{
    // Only keys that currently have observers are scanned, so a derived key that nobody observes
    // is never opened or announced.
    Frame frame{key, {key}};
    for (const auto& [observed, entries] : m_registry->byKey)
        if (observed != key && keysAffecting(observed).contains(key))
            frame.opened.push_back(observed);

    for (const QString& k : frame.opened) {
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [&](const Pending& p) { return p.key == k; });
        // A key that is already pending is merged into the outer announcement. Its depth rises and
        // no second prior announcement or old value is produced.
        if (it != m_pending.end()) {
            ++it->depth;
            continue;
        }
        const bool own = k == key;
        // Derived keys are always announced as Setting with no indexes, whatever the kind of the
        // key that caused them.
        Pending p{
            k, 1, own ? kind : ChangeKind::Setting, own ? indexes : std::vector<size_t>{}, {}};
        // An insertion has no old objects, and the old value is only computed when someone
        // observes the key.
        if (hasObservers(k) && p.kind != ChangeKind::Insertion)
            p.oldValue = valueForChange(k, p.kind, p.indexes);
        m_pending.push_back(p);
        Change prior{k, p.kind, p.oldValue, {}, p.indexes, true};
        deliver(k, prior, true);
    }
    m_frames.push_back(std::move(frame));
}

void Observable::didChange([[maybe_unused]] const QString& key)
{
    assert(!m_frames.empty() && m_frames.back().key == key);
    // In builds without assertions a mismatched key is not rejected, and the top frame is closed
    // anyway.
    if (m_frames.empty())
        return;
    const Frame frame = std::move(m_frames.back());
    m_frames.pop_back();
    for (const QString& k : frame.opened) {
        auto it = std::find_if(m_pending.begin(), m_pending.end(),
                               [&](const Pending& p) { return p.key == k; });
        // Only when the depth reaches zero, at the outermost didChange for that key, is the final
        // announcement sent.
        if (it == m_pending.end() || --it->depth > 0)
            continue;
        Pending p = std::move(*it);
        m_pending.erase(it);
        Change c{k, p.kind, std::move(p.oldValue), {}, std::move(p.indexes), false};
        // A removal has no new objects, so its new value stays nil.
        if (hasObservers(k) && c.kind != ChangeKind::Removal)
            c.newValue = valueForChange(k, c.kind, c.indexes);
        deliver(k, c, false);
    }
}

void Observable::deliver(const QString& key, const Change& change, bool prior)
{
    auto it = m_registry->byKey.find(key);
    if (it == m_registry->byKey.end())
        return;
    // A copy, so observers can add and remove observations while they are called.
    const auto entries = it->second;
    for (const auto& e : entries) {
        // Prior announcements go only to observers that set options.prior.
        if (!e->alive || (prior && !e->options.prior))
            continue;
        e->observer(change);
    }
}

} // namespace scrivlet
