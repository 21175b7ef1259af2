// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace scrivlet {

struct NotificationCenter::Token::Entry {
    QString name;
    const void* object = nullptr;
    Callback callback;
    std::atomic<bool> alive{true};
};

struct NotificationCenter::Token::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept
{
    if (this != &other) {
        reset();
        m_registry = std::move(other.m_registry);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

void NotificationCenter::Token::reset()
{
    if (!m_entry)
        return;
    // Cleared first, so a post already under way skips the observer from here on.
    m_entry->alive = false;
    if (auto registry = m_registry.lock()) {
        std::lock_guard lock(registry->mutex);
        std::erase(registry->entries, m_entry);
    }
    m_entry.reset();
    m_registry.reset();
}

bool NotificationCenter::Token::isActive() const
{
    return m_entry && m_entry->alive && !m_registry.expired();
}

NotificationCenter::NotificationCenter() : m_registry(std::make_shared<Token::Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::observe(const QString& name, const void* object,
                                                      Callback callback)
{
    auto entry = std::make_shared<Token::Entry>();
    entry->name = name;
    entry->object = object;
    entry->callback = std::move(callback);
    {
        std::lock_guard lock(m_registry->mutex);
        m_registry->entries.push_back(entry);
    }
    return Token(m_registry, std::move(entry));
}

void NotificationCenter::post(const QString& name, const void* object, const Value::Map& userInfo)
{
    // The matching observers as they are now; the lock is not held while they run, so they may
    // observe, unregister and post themselves. The copies keep each callback alive while it runs
    // even if its token goes away meanwhile.
    std::vector<std::shared_ptr<Token::Entry>> matching;
    {
        std::lock_guard lock(m_registry->mutex);
        for (const auto& e : m_registry->entries)
            if (e->name == name && (!e->object || e->object == object))
                matching.push_back(e);
    }
    if (matching.empty())
        return;
    const Notification notification{name, object, userInfo};
    for (const auto& e : matching)
        if (e->alive)
            e->callback(notification);
}

} // namespace scrivlet
