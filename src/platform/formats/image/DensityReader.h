// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

namespace scrivlet {

// Dots per inch across and down.
struct Density {
    double x = 72;
    double y = 72;
    bool operator==(const Density&) const = default;
};

// Reads the density a PNG or JPEG file states about itself, straight from its bytes. Qt answers
// 96 dpi for a PNG that says nothing and so cannot tell "no density" from "96 dpi"; a picture
// without a density must count as 72 dpi (one pixel per point), so we read the chunks ourselves.
//
//  - PNG: the pHYs chunk in pixels per metre (unit 1); a chunk with unit 0 (aspect ratio only),
//    a bad checksum or one after the image data is ignored.
//  - JPEG: the EXIF X/YResolution of the first image (inch or centimetre units), else the JFIF
//    density (dots per inch or per centimetre). EXIF wins because the programs that write both
//    tend to leave JFIF at its 1:1 default.
//
// Every length and offset is checked against the bytes; a damaged or hostile file answers
// nullopt, never reads out of bounds. Densities outside 1-10000 dpi count as absent.
class DensityReader {
public:
    static std::optional<Density> read(const QByteArray& bytes);
    static std::optional<Density> readPng(const QByteArray& bytes);
    static std::optional<Density> readJpeg(const QByteArray& bytes);
};

} // namespace scrivlet
