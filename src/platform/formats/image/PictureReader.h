// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/image/Picture.h"

#include <QByteArray>
#include <QString>

namespace scrivlet {

enum class PictureReadError {
    None,
    CannotOpen, // missing or unreadable file, or not a regular file (a FIFO, a device, a folder)
    TooLarge,   // the file or its decoded bitmap is beyond what we accept
    NotAPicture // no decoder could make a bitmap of it
};

struct PictureReadResult {
    Picture picture;
    PictureReadError error = PictureReadError::None;
    QString message; // for logs; empty on success

    bool ok() const { return error == PictureReadError::None; }
};

// Turns a picture file into a Picture whose point size follows the density the file states:
// points = pixels × 72 / dpi, 72 dpi when the file states none (see DensityReader).
//
// PNG files go through PngDecoder first, which takes the common kinds straight into the format
// the canvas draws; the rest, and every other file type, through Qt's image readers. A PNG
// file's picture keeps the file's bytes (Picture::encodedPng), so an unchanged picture is
// written again without being encoded.
//
// Outside files never crash us, stall us or make us allocate without bound: only regular files
// are read (see BoundedFileReader), the bytes read are capped, and a picture of more than
// Picture::kMaxPixels pixels is refused from the size its header states, before any pixel is
// decoded. Anything the decoders refuse is a NotAPicture error.
class PictureReader {
public:
    // Encoded files above this are refused, unread when their size shows it.
    static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
    // What the decoder may allocate, should a header understate its size: the largest picture
    // at eight bytes a pixel (sixteen bits a channel).
    static constexpr int kMaxDecodedMegabytes =
        int((Picture::kMaxPixels * 8 + (1 << 20) - 1) >> 20);

    static PictureReadResult readFile(const QString& path);
    static PictureReadResult readData(const QByteArray& bytes);
};

} // namespace scrivlet
