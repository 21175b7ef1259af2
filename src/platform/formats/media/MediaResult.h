// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace scrivlet {

// Either a value or the reason there is none, worded for a person. Movies are outside input, so
// every reader of them answers with one of these instead of throwing or crashing.
template <typename T> class MediaResult {
public:
    static MediaResult success(T value) { return MediaResult(std::move(value)); }
    static MediaResult failure(QString message) { return MediaResult(Failure{std::move(message)}); }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T& value() const { return std::get<0>(m_v); }
    T& value() { return std::get<0>(m_v); }
    // Empty on success.
    QString error() const { return ok() ? QString() : std::get<1>(m_v).message; }

    // Passes a failure on as the failure of another kind of result.
    template <typename U> MediaResult<U> forward() const
    {
        return MediaResult<U>::failure(error());
    }

private:
    struct Failure {
        QString message;
    };
    explicit MediaResult(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    explicit MediaResult(Failure f) : m_v(std::in_place_index<1>, std::move(f)) {}

    std::variant<T, Failure> m_v;
};

// For operations that give nothing back but may fail.
using MediaStatus = MediaResult<std::monostate>;

inline MediaStatus mediaSuccess()
{
    return MediaStatus::success({});
}

} // namespace scrivlet
