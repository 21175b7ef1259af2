// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

// Reads a keyed archive (binary or XML property list) that may come from anywhere: a document
// opened from the file manager, a draft, another program. Nothing in the file chooses what gets
// made: the caller asks for each key with the class names it accepts there (decodeObject), and
// every number comes back only after passing the caller's range.
//
// open() does all structural checking before any value is read: the bytes are measured by
// PropertyListGuard (size, nesting, expansion of shared objects, NUL characters) before libplist
// parses them, the header is checked, and every reference reachable from "$top" is followed once
// to prove that it points at an existing object, that no object contains itself and that
// nesting stays within ArchiveFormat::kMaxNesting. After that a caller walking the objects
// cannot loop or recurse without end, and a budget on reference look-ups keeps an archive that
// shares one object many times from multiplying the work.
//
// Decoding failures (a wrong kind, a class not allowed, a number out of range) are kept: the
// first one is error(), and every decode after it answers nullopt. Callers read everything and
// check failed() once at the end, the way a coder's failure policy works. A key that is absent
// or holds nil is not a failure; it reads as nullopt.
//
// The decoders and values handed out point into this object and must not outlive it.
class KeyedUnarchiver {
public:
    // Limits on one archive. A document's picture archive carries the PNG of the picture, hence
    // the size; libplist needs about kNodeCost bytes for each node it makes.
    static constexpr qint64 kMaxBytes = qint64(256) << 20;
    static constexpr quint32 kMaxExpandedBytes = quint32(384) << 20;
    static constexpr quint32 kNodeCost = 128;
    // Property-list nesting (not object nesting): a keyed archive is flat, four levels at most.
    static constexpr int kMaxListDepth = 16;
    static constexpr quint64 kMaxObjects = quint64(1) << 22;
    // Reference look-ups allowed per object in the archive (plus a small base).
    static constexpr quint64 kLookupsPerObject = 16;

    // The list limits open() measures an archive's bytes with, for the archiver to check its own.
    static PropertyListGuard::Limits listLimits()
    {
        return {kMaxBytes, kMaxListDepth, kMaxExpandedBytes, kNodeCost};
    }

    struct OpenResult {
        std::unique_ptr<KeyedUnarchiver> archive; // set on success
        QString error;                            // the reason otherwise
    };

    // The archive in `bytes`, or why it cannot be read (a lower-case clause such as "it is not
    // a keyed archive").
    static OpenResult open(const QByteArray& bytes);

    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The archive's "$top" scope; its class name is empty.
    KeyedDecoder top();
    // top().decodeObject("root", allowed) and top().decodeObjects("root", ...).
    std::optional<KeyedDecoder> decodeRootObject(const QStringList& allowed);
    // top().decodeObjectOfAnyClass("root"): for records another program may have written under
    // a class name of its own.
    std::optional<KeyedDecoder> decodeRootObjectOfAnyClass();
    std::optional<std::vector<KeyedDecoder>> decodeRootObjects(const QStringList& allowed,
                                                               qsizetype maxCount);

    // Empty until a decode failed, then the first reason (a lower-case clause).
    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

private:
    friend class KeyedDecoder;
    friend class ArchivedValue;

    KeyedUnarchiver() = default;
    QString checkHeader();
    QString checkGraph();

    // Records the first failure; always false, so callers can `return fail(...)`.
    bool fail(const QString& reason);
    // Counts one reference look-up; false (and failed) when the budget is spent.
    bool spend();
    // The object a reference node points at (UID 0 gives nullptr, meaning nil). The graph check
    // has proved every reachable reference valid.
    void* object(quint64 uid) const;

    struct Free {
        void operator()(void* p) const;
    };
    std::unique_ptr<void, Free> m_root;
    void* m_top = nullptr;
    void* m_objects = nullptr;
    // The items of "$objects", by UID.
    std::vector<void*> m_items;
    quint64 m_count = 0;
    quint64 m_lookupsLeft = 0;
    QString m_error;
};

} // namespace scrivlet
