// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <set>

namespace scrivlet {

// A sorted set of unique indexes, the form a selection of marks is held in.
class IndexSet {
public:
    IndexSet() = default;
    IndexSet(std::initializer_list<size_t> l) : m_indexes(l) {}

    bool contains(size_t i) const { return m_indexes.contains(i); }
    size_t count() const { return m_indexes.size(); }
    bool isEmpty() const { return m_indexes.empty(); }
    void add(size_t i) { m_indexes.insert(i); }
    void remove(size_t i) { m_indexes.erase(i); }
    // A copy with the index added; an index already present gives an equal set.
    IndexSet byAdding(size_t i) const
    {
        IndexSet copy = *this;
        copy.add(i);
        return copy;
    }

    auto begin() const { return m_indexes.begin(); }
    auto end() const { return m_indexes.end(); }

    bool operator==(const IndexSet&) const = default;

private:
    std::set<size_t> m_indexes;
};

} // namespace scrivlet
