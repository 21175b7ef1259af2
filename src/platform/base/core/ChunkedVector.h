// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace scrivlet {

// A list that grows by chunks of a fixed size and never moves what it holds. A vector that
// doubles copies all it holds each time and touches half as much memory again as it keeps; for
// the millions of entries of a large document's save, those copies and the fresh pages they land
// on cost more than the entries themselves. Here an append costs the same however long the list
// is. Entries are reached by index; T must be trivially copyable.
template <typename T, size_t ChunkSize = 16384> class ChunkedVector {
    static_assert((ChunkSize & (ChunkSize - 1)) == 0, "the chunk size is a power of two");

public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](size_t i) { return m_chunks[i / ChunkSize][i % ChunkSize]; }
    const T& operator[](size_t i) const { return m_chunks[i / ChunkSize][i % ChunkSize]; }

    void push_back(const T& value)
    {
        if (m_size == m_chunks.size() * ChunkSize)
            m_chunks.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize));
        (*this)[m_size++] = value;
    }

    void append(std::span<const T> values)
    {
        for (const T& value : values)
            push_back(value);
    }

    // Calls f(entry) for every entry in order, a chunk at a time.
    template <typename F> void forEach(F&& f)
    {
        for (size_t at = 0; at < m_size; at += ChunkSize) {
            T* chunk = m_chunks[at / ChunkSize].get();
            const size_t n = std::min(ChunkSize, m_size - at);
            for (size_t i = 0; i < n; ++i)
                f(chunk[i]);
        }
    }

    // Lets go of every entry and the memory they took.
    void clear()
    {
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks{};
    size_t m_size = 0;
};

} // namespace scrivlet
