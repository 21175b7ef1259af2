// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QString>

#include <functional>
#include <memory>

namespace scrivlet {

// One posted notification. The object only identifies the sender (it is never dereferenced).
struct Notification {
    QString name;
    const void* object = nullptr;
    Value::Map userInfo;
};

// Program-wide broadcasts between parts that do not know each other: a post reaches every
// observer of its name (and, when the observer asked for one, of its object) at once, on the
// posting thread, in the order the observers registered.
//
// Observers may register and unregister observers, and post, while they are being called. One
// that is unregistered during a post is not called later in that post; one registered during a
// post is first called by the next one.
//
// Registration and posting may happen on any thread; callbacks run on the posting thread.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    // Keeps an observer registered for as long as it lives. It may outlive its centre.
    class Token {
    public:
        Token() = default;
        ~Token() { reset(); }
        Token(Token&&) noexcept = default;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

        void reset();
        bool isActive() const;

    private:
        friend class NotificationCenter;
        struct Entry;
        struct Registry;
        Token(std::weak_ptr<Registry> r, std::shared_ptr<Entry> e)
            : m_registry(std::move(r)), m_entry(std::move(e))
        {
        }
        std::weak_ptr<Registry> m_registry;
        std::shared_ptr<Entry> m_entry;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Calls `callback` for every post of `name` whose object is `object`, or any object when
    // `object` is nullptr.
    [[nodiscard]] Token observe(const QString& name, const void* object, Callback callback);

    void post(const QString& name, const void* object = nullptr, const Value::Map& userInfo = {});

private:
    std::shared_ptr<Token::Registry> m_registry;
};

} // namespace scrivlet
