// SPDX-License-Identifier: GPL-3.0-or-later
// Frames made from the input, through the GIF writer on one to three threads, and the file it
// writes read back with giflib. The writer must take every frame of its size and write a file
// any reader takes: the screen the frames' size, one image per frame inside the screen. Where a
// frame has few colours (no more than a palette holds many times over), what a viewer shows after
// it must be that frame: each channel within the levels the writer may leave a pixel as it was
// (FrameDifference) and the quantiser may round.
//
// The input: a header of four bytes (width and height, 1 to 40 each; the thread count; the
// number of frames, 1 to 6), then per frame one byte of how it is made and one byte per pixel:
//   bit 0: many colours: each pixel's colour also moves with its place (a gradient), so the
//          frame may need more than 256 colours and the quantiser settles for less than it asks;
//   bit 1: the pixel byte is the pixel's alpha too, so the frame is laid over black;
//   bit 2: the frame is the one before, with only the pixels whose byte is not 0 changed.
// Pixel bytes past the input's end are 0.
#include "FuzzSupport.h"

#include "platform/formats/gif/DecodedGif.h"
#include "platform/formats/gif/FrameDifference.h"
#include "platform/formats/gif/FrameQuantizer.h"
#include "platform/formats/gif/GifWriter.h"

#include <QImage>
#include <QSet>

#include <algorithm>
#include <cstdlib>

using namespace scrivlet;

namespace {

// The input read byte by byte; 0 past its end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

QRgb colourOf(int byte, int x, int y, bool manyColours, bool alpha)
{
    int r = (byte * 37) & 0xff;
    int g = (byte * 91) & 0xff;
    int b = (byte * 173) & 0xff;
    if (manyColours) {
        r = (r + x * 7) & 0xff;
        g = (g + y * 5) & 0xff;
        b = (b + x * y) & 0xff;
    }
    return alpha ? qPremultiply(qRgba(r, g, b, byte)) : qRgb(r, g, b);
}

QImage makeFrame(Reader& in, QSize size, const QImage& before)
{
    const int how = in.next();
    const bool manyColours = how & 1;
    const bool alpha = how & 2;
    const bool patch = (how & 4) && !before.isNull();
    QImage frame = patch ? before.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         : QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int byte = in.next();
            if (!patch || byte != 0)
                row[x] = colourOf(byte, x, y, manyColours, alpha);
        }
    }
    return frame;
}

int distinctColours(const QImage& rgbx)
{
    QSet<QRgb> colours;
    for (int y = 0; y < rgbx.height(); ++y)
        for (int x = 0; x < rgbx.width(); ++x)
            colours.insert(rgbx.pixel(x, y));
    return int(colours.size());
}

// Each channel of `shown` within `levels` of `expected`'s.
bool close(const QImage& shown, const QImage& expected, int levels)
{
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > levels || std::abs(qGreen(a) - qGreen(b)) > levels ||
                std::abs(qBlue(a) - qBlue(b)) > levels)
                return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startApplication();
    Reader in(data, size);
    const QSize frameSize(in.next() % 40 + 1, in.next() % 40 + 1);
    const int threads = in.next() % 3 + 1;
    const int count = in.next() % 6 + 1;

    GifWriter writer(frameSize, 10, threads);
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(makeFrame(in, frameSize, frames.empty() ? QImage() : frames.back()));
        fuzz::require(writer.addFrame(frames.back()), "the writer takes every frame of its size");
    }
    Error why;
    const std::optional<QByteArray> gif = writer.finish(&why);
    fuzz::require(gif.has_value(), "the writer finishes a GIF of frames it took",
                  gif ? QString() : why.description);

    const test::DecodedGif decoded = test::decodeGif(*gif);
    fuzz::require(decoded.ok, "giflib reads the GIF", decoded.error);
    fuzz::require(decoded.screen == frameSize, "the screen is the frames' size");
    fuzz::require(decoded.frames.size() == frames.size(), "one image per frame");
    for (size_t i = 0; i < frames.size(); ++i) {
        const test::DecodedGif::Frame& frame = decoded.frames[i];
        fuzz::require(QRect(QPoint(0, 0), frameSize).contains(frame.rect),
                      "every image lies inside the screen");
        const QImage expected = FrameQuantizer::opaqueRgbx(frames[i]);
        // The writer may leave a pixel as it was while it stays within FrameDifference's
        // tolerance, and the quantiser may round a colour of a few by a level or two.
        if (distinctColours(expected) <= 16)
            fuzz::require(close(frame.image, expected, FrameDifference::kTolerance + 2),
                          "a frame of few colours is shown as it is",
                          QStringLiteral("frame %1").arg(i));
    }
    return 0;
}
