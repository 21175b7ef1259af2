// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/document/DocumentLimits.h"
#include "platform/formats/archive/ArchiveClass.h"
#include "platform/formats/image/Picture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace scrivlet {

class Image;
class KeyedDecoder;
class WorkerPool;

// How a document's Image is stored in its "image" archive and read back.
//
// The Image writes "image" (the picture), "hasShadow", "scale" (a number object: an integer while
// the scale is whole) and "PPI". The picture is stored the way the platform's image class stores
// itself, so other readers of the format recognise it: an NSImage whose "NSReps" holds one entry
// [0, an NSBitmapImageRep] and whose "NSSize" is the point size as text "{w, h}". The bitmap
// goes under the representation's data key ("NSTIFFRepresentation") as PNG data carrying the
// picture's density; the name of the key is the format's, the bytes are PNG because that is what
// we can write without loss. A picture unchanged since it was read from a PNG file is stored as
// that file, with the picture's density set in it. Reading takes PNG or TIFF there (TIFF only where
// Qt has its image plugin).
//
// "NSSize" is what gives the point size back: a PNG states its density in whole pixels per
// metre, which cannot say 144 dpi exactly, so the density only counts when "NSSize" is absent.
// "PPI" is written at full precision so a saved document reads back exactly as it was.
//
// Reading trusts nothing in the file: only the classes named here can be made, the picture data
// is capped, the bitmap must be PNG or TIFF and decode within the picture reader's allocation
// limit, the point size must be finite, positive and at most kMaxPointSide, PPI must lie within
// 1-10,000, and a scale that is missing, zero or negative reads as 100 (one beyond kMaxScale is
// refused). Anything else unusable, including a missing picture, makes the Image unreadable with
// the reason given.
class ImageArchive {
public:
    static constexpr qsizetype kMaxPictureBytes = DocumentLimits::kMaxPictureBytes;
    static constexpr double kMaxPointSide = DocumentLimits::kMaxPointSide;
    static constexpr double kMinPPI = DocumentLimits::kMinPPI;
    static constexpr double kMaxPPI = DocumentLimits::kMaxPPI;
    static constexpr double kMaxScale = DocumentLimits::kMaxScale;
    // Entries of "NSReps" looked at; a picture of ours has one.
    static constexpr qsizetype kMaxRepresentations = 16;

    // "Image", a direct subclass of NSObject.
    static ArchiveClass archiveClass();
    // The class names the "image" archive's root may be read as.
    static QStringList classNames();

    // What the archive of an Image holds, copied out of it: the picture's pixels are shared, not
    // copied, and the parts can be archived on any thread while the Image goes on changing.
    struct Parts {
        Picture picture;
        bool hasShadow = false;
        double scale = 100;
        double ppi = 72;
    };
    static Parts partsOf(const Image& image);

    // The keyed archive whose root is `image`, or nullopt with the reason in *error when there is
    // no picture to store or it cannot be encoded.
    static std::optional<QByteArray> archive(const Image& image, QString* error = nullptr);
    // The same from the parts of an Image; safe on any thread.
    static std::optional<QByteArray> archive(const Parts& image, QString* error = nullptr);

    struct Decoded {
        std::unique_ptr<Image> image; // set on success
        QString error;                // the reason otherwise (a lower-case clause)
    };
    // The Image in an archive made by archive() (or another writer of the format). `pool` runs
    // the Image's pixelation jobs, as for its constructor.
    static Decoded unarchive(const QByteArray& bytes, WorkerPool* pool = nullptr);
    // The Image `decoder` holds (an object of one of classNames()).
    static Decoded decodeImage(const KeyedDecoder& decoder, WorkerPool* pool = nullptr);
};

} // namespace scrivlet
