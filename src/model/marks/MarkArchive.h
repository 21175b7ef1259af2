// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/document/DocumentLimits.h"
#include "platform/formats/archive/ArchiveClass.h"
#include "platform/formats/archive/KeyedEncodable.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace scrivlet {

class Graphic;
class KeyedArchiver;
class KeyedDecoder;

// How a mark is stored in a document's "graphics" archive and read back.
//
// Every mark writes, in this order, "color" (the legacy colour archive as data), "size" (a
// 32-bit real), "hasShadow" and "handles" (one point value per handle the kind uses); the arrow
// adds "isInverted", the pen "points", the text its font, traits, outline flag, contents, width
// flag and, once it was first edited, "textContainerWidth".
//
// Reading trusts nothing in the file: only the kinds in MarkKinds can be made, the mark starts
// bare (no canvas, no user settings) and gets each stored value through its setter; at most the
// kind's handles are read and entries that are no points leave their handle at (0, 0); a size
// index is brought into 0-2; a number that is not finite, a handle or point beyond
// kMaxCoordinate and a font size outside what a text takes make the mark unreadable. A missing
// key leaves the bare value, and a colour we cannot read leaves the default colour. Writing
// refuses the same values (the archiver then fails), so what a save writes, an open reads. A
// text is the exception: it is read as long as a text could ever be saved, even beyond what a
// text may hold now (TextLimits), which writing refuses; the document reader cuts it.
//
// An instance wraps one mark as a coded object, for an ArchiveArray of marks; it refers to the
// mark, which must outlive the archiver call that writes it.
class MarkArchive final : public KeyedEncodable {
public:
    // Strings and point lists longer than these are taken for damage, not for a mark, and a
    // mark beyond them is not written (DocumentLimits holds the values).
    static constexpr qsizetype kMaxFontNameLength = DocumentLimits::kMaxFontNameLength;
    static constexpr qsizetype kMaxContentsLength = DocumentLimits::kMaxContentsLength;
    static constexpr qsizetype kMaxStoredContentsLength = DocumentLimits::kMaxStoredContentsLength;
    static constexpr qsizetype kMaxPenPoints = DocumentLimits::kMaxPenPoints;
    static constexpr qsizetype kMaxColorBytes = DocumentLimits::kMaxColorBytes;
    // The largest magnitude of a stored coordinate.
    static constexpr double kMaxCoordinate = DocumentLimits::kMaxCoordinate;

    explicit MarkArchive(const Graphic& mark) : m_mark(mark) {}

    ArchiveClass archiveClass() const override { return archiveClassOf(m_mark); }
    void encode(KeyedArchiver& archiver) const override { encodeMark(m_mark, archiver); }

    // The class a mark is recorded under, with its chain ("ArrowNormal", "Arrow", "Graphic",
    // "NSObject").
    static ArchiveClass archiveClassOf(const Graphic& mark);
    // Writes the mark's keys into the archiver's current object.
    static void encodeMark(const Graphic& mark, KeyedArchiver& archiver);

    // The class names a mark may be read as: the allow-list for the "graphics" array.
    static QStringList classNames();
    // The mark `decoder` holds, or nullptr with the reason in *error (a lower-case clause) when
    // the class is not a mark's or a stored value is unusable.
    static std::shared_ptr<Graphic> decodeMark(const KeyedDecoder& decoder,
                                               QString* error = nullptr);

private:
    const Graphic& m_mark;
};

} // namespace scrivlet
