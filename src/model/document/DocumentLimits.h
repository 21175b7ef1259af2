// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Text.h"
#include "model/text/TextLayout.h"
#include "model/text/TextLimits.h"
#include "platform/formats/archive/NumberRange.h"
#include "platform/formats/image/Picture.h"

#include <QtGlobal>

// What a saved document may hold: the one table that both the writer and the reader of the
// document file use. Reading refuses anything beyond it, as damage or as a file made to make us
// work or allocate without end; writing refuses the same, so a save never produces a file that
// cannot be opened again (it fails instead, and the previous file or draft stays).
//
// Beyond the values here, each keyed archive inside the file must pass the archive reader's own
// structural limits (KeyedUnarchiver: bytes, objects, the size once shared objects are copied),
// which the archiver checks on what it wrote. The counts below are chosen so that a document at
// any one of them passes those too.
namespace scrivlet::DocumentLimits {

// The whole file.
constexpr qint64 kMaxFileBytes = qint64(600) << 20;

// Marks. 50,000 marks of the heaviest simple kind fit the archive limits.
constexpr qsizetype kMaxMarks = 50000;
// The largest magnitude of a handle or pen point, in points. A text fits its box to its
// contents, so a long line of large letters reaches far: 65,536 characters (the longest text)
// at 5,000 points (the largest size) two ems wide each are 7e8, well inside.
constexpr double kMaxCoordinate = 1e12;
constexpr NumberRange kCoordinates{-kMaxCoordinate, kMaxCoordinate};
// A wrapping width spans at most the distance between two coordinates.
constexpr NumberRange kWrapWidths{0, 2 * kMaxCoordinate};
constexpr NumberRange kFontSizes{Text::minimumFontSize, TextLayout::maximumFontSize};
// 300,000 points (a pen held down for an hour) fit the archive limits.
constexpr qsizetype kMaxPenPoints = 300000;
// One text: its length, and what it may hold besides (TextLimits). A text's size is never less
// than its length.
constexpr qsizetype kMaxContentsLength = TextLimits::kMaxSize;
// A stored text is read up to the length a text could once have, so a document saved before the
// limits above still opens, its text cut to them.
constexpr qsizetype kMaxStoredContentsLength = qsizetype(1) << 20;
// The texts of a document together, by size (TextLimits::size). Opening a document fits every
// text to its contents, which shapes it, so the document as a whole must stay within what can be
// shaped in a blink, as each text does.
constexpr qsizetype kMaxTextSize = TextLimits::kMaxSize;
constexpr qsizetype kMaxFontNameLength = 1024;
constexpr qsizetype kMaxColorBytes = 4096;

// Export settings: the stored name and file type.
constexpr qsizetype kMaxStoredNameLength = 4096;

// The picture.
constexpr qsizetype kMaxPictureBytes = qsizetype(256) << 20;
constexpr qint64 kMaxPicturePixels = Picture::kMaxPixels;
constexpr double kMaxPointSide = 100000;
constexpr double kMinPPI = 1;
constexpr double kMaxPPI = 10000;
constexpr double kMaxScale = 100000;

} // namespace scrivlet::DocumentLimits
