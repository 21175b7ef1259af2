// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <gif_lib.h>

#include <cstring>
#include <optional>
#include <vector>

namespace scrivlet::test {

// A GIF read back with giflib's own decoder, so the tests check what any reader of the file
// sees rather than what our writer meant to write. Each frame is drawn over the ones before as a
// viewer draws it.
struct DecodedGif {
    struct Frame {
        QRect rect;
        bool hasControlBlock = false;
        int delay = -1;
        int disposal = -1;
        int transparentIndex = -2;
        // Entries of the frame's own colour table; 0 when it has none.
        int localColours = 0;
        // The whole picture a viewer shows once this frame is drawn: the frame's pixels in its own
        // colours over what the frames before left (transparent pixels and disposal applied;
        // black before the first frame).
        QImage image;
    };

    bool ok = false;
    QString error;
    QByteArray signature;
    QSize screen;
    bool hasGlobalColours = false;
    // The count of a NETSCAPE2.0 loop block, when there is one.
    std::optional<int> loopCount;
    std::vector<Frame> frames;
};

namespace detail {

struct GifSource {
    const QByteArray* bytes = nullptr;
    qsizetype offset = 0;
};

inline int readGifBytes(GifFileType* gif, GifByteType* into, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, source->bytes->size() - source->offset);
    std::memcpy(into, source->bytes->constData() + source->offset, size_t(n));
    source->offset += n;
    return int(n);
}

inline std::optional<int> loopCountIn(const SavedImage& image)
{
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 &&
            data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1)
            return data.Bytes[1] | (data.Bytes[2] << 8);
    }
    return std::nullopt;
}

inline void fill(QImage& image, const QRect& area, QRgb colour)
{
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            image.setPixel(x, y, colour);
}

} // namespace detail

inline DecodedGif decodeGif(const QByteArray& bytes)
{
    DecodedGif out;
    out.signature = bytes.left(6);
    detail::GifSource source{&bytes, 0};
    int status = 0;
    GifFileType* gif = DGifOpen(&source, &detail::readGifBytes, &status);
    if (!gif) {
        out.error = QString::fromUtf8(GifErrorString(status));
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = QString::fromUtf8(GifErrorString(gif->Error));
        DGifCloseFile(gif, &status);
        return out;
    }
    out.screen = QSize(gif->SWidth, gif->SHeight);
    out.hasGlobalColours = gif->SColorMap != nullptr;
    QImage canvas(out.screen, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        if (!out.loopCount)
            out.loopCount = detail::loopCountIn(saved);
        DecodedGif::Frame frame;
        const GifImageDesc& desc = saved.ImageDesc;
        frame.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            // giflib answers defaults for a frame without a control block; tell them apart.
            for (int b = 0; b < saved.ExtensionBlockCount; ++b)
                frame.hasControlBlock |=
                    saved.ExtensionBlocks[b].Function == GRAPHICS_EXT_FUNC_CODE;
            frame.delay = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparentIndex = control.TransparentColor;
        }
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        frame.localColours = desc.ColorMap ? desc.ColorMap->ColorCount : 0;
        const QImage before = canvas;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = saved.RasterBits[y * desc.Width + x];
                if (index == frame.transparentIndex ||
                    !canvas.rect().contains(desc.Left + x, desc.Top + y))
                    continue;
                const GifColorType c =
                    map && index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                canvas.setPixel(desc.Left + x, desc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        frame.image = canvas;
        if (frame.disposal == DISPOSE_BACKGROUND)
            detail::fill(canvas, frame.rect, qRgb(0, 0, 0));
        else if (frame.disposal == DISPOSE_PREVIOUS)
            canvas = before;
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &status);
    out.ok = true;
    return out;
}

} // namespace scrivlet::test
