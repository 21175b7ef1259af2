// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/archive/ArchiveClass.h"

namespace scrivlet {

class KeyedArchiver;

// An object that writes itself into a keyed archive: each mark, the picture holder, the export
// settings. Reading goes the other way round (the owner decodes a KeyedDecoder with an allow-list
// of class names and builds the object), so nothing in a file can choose which class is made.
class KeyedEncodable {
public:
    virtual ~KeyedEncodable() = default;

    // The class this object is recorded under.
    virtual ArchiveClass archiveClass() const = 0;
    // Writes this object's keys; `archiver`'s current object is this one while it runs.
    virtual void encode(KeyedArchiver& archiver) const = 0;
};

} // namespace scrivlet
