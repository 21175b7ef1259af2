// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/IsoBox.h"
#include "platform/formats/media/MediaResult.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace scrivlet {

// A QuickTime metadata box ('meta') taken apart so that one item can be read, added or replaced
// while every other item stays as it was: the handler box, the keys ('keys': key space and
// name, indexed from 1), the items ('ilst': one box per item, its type the key's index) and any
// other children, kept byte for byte.
//
// QuickTime files write 'meta' as a plain box, ISO files as a full box with version and flags;
// both are read, and written back in the form they came in.
struct QuickTimeMetaBox {
    static constexpr quint32 kMaxKeys = 4096;
    static constexpr quint32 kMdta = IsoBox::fourCC("mdta");

    struct Value {
        quint32 dataType = 0; // the well-known type of the value's 'data' box
        QByteArray bytes;
    };

    bool fullBox = false;
    quint32 handler = 0;
    QByteArray hdlr;
    std::vector<std::pair<quint32, QByteArray>> keys;
    std::vector<std::pair<quint32, QByteArray>> items; // key index, whole item box
    std::vector<QByteArray> others;

    // A box with an 'mdta' handler and no items.
    static QuickTimeMetaBox makeEmpty(bool fullBox);
    // The box `box` inside `data`. Failures say what is damaged, in a few words.
    static MediaResult<QuickTimeMetaBox> parse(const QByteArray& data, const IsoBox& box);

    // The 1-based index of the key `name` in key space `space`, 0 when absent.
    quint32 indexOf(quint32 space, const QByteArray& name) const;
    // The first value of the mdta key `name`; nullopt when there is none.
    MediaResult<std::optional<Value>> value(const QByteArray& name) const;
    // Makes `value` the only value of the mdta key `name`, adding the key if needed.
    MediaStatus setValue(const QByteArray& name, const Value& value);

    // The whole 'meta' box.
    QByteArray serialize() const;
};

} // namespace scrivlet
