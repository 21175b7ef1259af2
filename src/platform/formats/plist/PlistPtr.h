// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace scrivlet {

// Owns a libplist node (and everything under it).
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Owns a buffer that libplist allocated with malloc.
struct PlistBufferFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using PlistBuffer = std::unique_ptr<T, PlistBufferFree>;

} // namespace scrivlet
