// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/ChunkedVector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <span>
#include <utility>
#include <vector>

namespace scrivlet {

// Writes a binary property list ("bplist00") in one pass over its objects, so saving takes time
// in proportion to what is saved. (libplist's own writer looks for shared objects in a way that
// grows with the square of the list: a document of 300,000 pen points took over a minute.)
//
// Objects are added bottom-up: a scalar as its value, a container from the objects already
// added, each answering the index other objects refer to it by. Scalars are written at once;
// equal scalars (the same kind and the same bytes) are stored once and shared, as the format
// intends: a UID (an archive's reference, usually to a recent object) through a table indexed by
// its value, any other scalar through a hash table over its written bytes. Containers are never
// shared, since two equal containers are rare and comparing them would cost a walk of both.
// Their reference lists wait for finish(), which learns from the number of objects how wide a
// reference must be, writes the containers after the scalars, then the offset table and the
// trailer. References and offsets take the fewest bytes (one to eight) that hold the largest of
// them.
//
// Every step touches memory in order except the one look into the hash table, and the tables
// grow without reading back what was written, so the time per object stays flat however large
// the list grows.
//
// The writer stores what it is given: which values a reader takes (strings without NUL, nesting,
// sizes) is for the caller to check before adding them.
class BinaryPropertyListWriter {
public:
    // An object's index in the list.
    using Ref = quint64;

    BinaryPropertyListWriter();
    BinaryPropertyListWriter(const BinaryPropertyListWriter&) = delete;
    BinaryPropertyListWriter& operator=(const BinaryPropertyListWriter&) = delete;

    Ref boolean(bool value);
    // Zero and up in the fewest of 1, 2, 4 or 8 bytes; a negative value in 8 (two's complement).
    Ref integer(qint64 value);
    // In 4 bytes when a float holds the value exactly, else in 8.
    Ref real(double value);
    // ASCII text as bytes, anything else as UTF-16. The text is taken as its UTF-8 form reads
    // back, so a lone surrogate is stored as the replacement character.
    Ref string(const QString& value);
    // The same for Latin-1 text, written without a QString made of it.
    Ref string(QLatin1StringView value);
    Ref data(QByteArrayView value);
    Ref uid(quint64 value);

    // Every item and key must be an object already added; dictionary keys must be strings.
    Ref array(std::span<const Ref> items);
    Ref dict(std::span<const std::pair<Ref, Ref>> entries);

    // How many objects the list holds so far (shared scalars count once).
    quint64 objectCount() const { return m_objects.size(); }

    // The whole list with `top` as its root object. Ends the writer.
    QByteArray finish(Ref top);

    // The fewest bytes (1 to 8) that hold `value`.
    static int widthOf(quint64 value);

private:
    enum class Kind : quint8 { Scalar, Array, Dict };

    // A scalar: where its marker starts in m_out and how many bytes it takes. A container: where
    // its references start in m_refs and how many there are (pairs for a dictionary); once
    // finish() has written it, `at` is where it starts in m_out. Sixteen bytes, since a large
    // document has millions.
    struct Object {
        quint64 at = 0;
        quint64 size : 62 = 0;
        quint64 kind : 2 = quint64(Kind::Scalar);
    };

    // One entry of the table of written scalars: 32 bits of the hash of its bytes, which also
    // place it in the table, and its index (kEmpty for none). Eight bytes, so the table of a large
    // document stays small; scalars past the four billionth are written without being shared.
    struct Slot {
        quint32 tag = 0;
        quint32 ref = kEmpty;
    };
    static constexpr quint32 kEmpty = ~quint32(0);

    QByteArrayView bytesOf(Ref ref) const;
    // The scalar written since `start`, or an equal one written before (then the new bytes go).
    Ref shareScalar(qsizetype start);
    Ref addScalar(qsizetype start);
    Ref addContainer(Kind kind, quint64 count);
    void writeMarker(quint8 type, quint64 length);
    void writeBigEndian(quint64 value, int width);
    // Room for `bytes` more at the end of m_out; answers where they go.
    char* grow(qsizetype bytes);
    void writeContainer(const Object& object, int refWidth);
    void growScalarTable();

    QByteArray m_out;
    ChunkedVector<Object> m_objects;
    ChunkedVector<Ref> m_refs;
    quint64 m_containerCount = 0;
    // Open addressing with linear probing, at most half full: one look into a flat table per
    // scalar, where a node-based set cost a cache miss per node on large documents.
    std::vector<Slot> m_scalars;
    size_t m_scalarCount = 0;
    // The UID of value v is m_uids[v] (kEmpty until written), for values below a bound that
    // grows with the list; larger ones go to the hash table, and once one has, m_uidsHashed.
    std::vector<quint32> m_uids;
    bool m_uidsHashed = false;
};

} // namespace scrivlet
