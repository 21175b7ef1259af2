// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Size.h"

#include <QByteArray>
#include <QImage>

namespace scrivlet {

// A picture as the model sees it: a bitmap plus the size it is shown at, in points. The two are
// kept apart because resizing a picture only changes its point size, and after a resize to an
// odd percentage the pixels per point are no longer the same across and down, which QImage's one
// devicePixelRatio cannot say.
//
// A default-made picture is null (no pixels, zero size): the state of a file that failed to load.
// Copies are cheap and share the pixels (QImage's implicit sharing), so a copy taken on the main
// thread can be read by a background job while the main thread replaces its own.
class Picture {
public:
    // The most pixels a picture we decode, or a bitmap we render, may have: two 8K screens side
    // by side, which no real capture exceeds. It bounds what a small hostile file can make us
    // allocate (a 1 MB PNG can claim 16,000 × 16,000 pixels, a document's picture any point
    // size): 265 MB at four bytes a pixel.
    static constexpr qint64 kMaxPixels = 2LL * 7680 * 4320;

    Picture() = default;
    Picture(QImage pixels, Size pointSize);
    // A picture of `pixelsPerPoint` pixels per point across and down (1 for a plain bitmap, 2 for
    // a capture of a high-density display).
    static Picture fromPixels(QImage pixels, double pixelsPerPoint = 1);

    bool isNull() const { return m_pixels.isNull(); }
    const QImage& pixels() const { return m_pixels; }
    Size pointSize() const { return m_pointSize; }
    int pixelsWide() const { return m_pixels.width(); }
    int pixelsHigh() const { return m_pixels.height(); }

    // Pixels per point across and down; 0 when either side is empty.
    double pixelsPerPointX() const;
    double pixelsPerPointY() const;

    // The same pixels shown at another size (and still those of the same PNG file).
    Picture withPointSize(Size size) const;

    // The PNG file these pixels were decoded from, byte for byte, or empty. A picture that is
    // written as it was read is written from these bytes: encoding a large picture again takes
    // far longer than copying its file, and gives back no other pixels. Only the reader of the
    // file sets them; every picture made from changed pixels starts without.
    const QByteArray& encodedPng() const { return m_png; }
    // The same picture, known to be decoded from `png`.
    Picture withEncodedPng(QByteArray png) const;

    // Same pixels (by value) and the same point size, whatever file either came from.
    bool operator==(const Picture& other) const;

private:
    QImage m_pixels;
    Size m_pointSize;
    QByteArray m_png;
};

} // namespace scrivlet
