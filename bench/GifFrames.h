// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace scrivlet::bench {

// The frames of a GIF as a viewer shows them, one at a time: sub-rectangles, transparent pixels
// and disposal applied.
class GifFrames {
public:
    // Opens the GIF through giflib with `read` as the source, so giflib pulls from `m_bytes`. If
    // the header cannot be parsed, `m_gif` stays null and every `next` returns a null picture. The
    // canvas has the logical screen size and starts black.
    explicit GifFrames(const QByteArray& bytes) : m_bytes(bytes)
    {
        int status = 0;
        m_gif = DGifOpen(this, &GifFrames::read, &status);
        if (m_gif) {
            m_canvas = QImage(m_gif->SWidth, m_gif->SHeight, QImage::Format_RGB32);
            m_canvas.fill(Qt::black);
        }
    }
    ~GifFrames()
    {
        int status = 0;
        if (m_gif)
            DGifCloseFile(m_gif, &status);
    }
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;

    // The next frame; null after the last one or on damage.
    QImage next()
    {
        // Before this frame is drawn, the disposal of the previous frame is applied to the canvas,
        // so it sees what the viewer would show.
        if (!m_gif)
            return {};
        applyDisposal();
        // The control block is reset for each frame, so a frame with no graphics control extension
        // has no transparent index and no disposal.
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        while (DGifGetRecordType(m_gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(m_gif, &code, &block) != GIF_OK)
                    return {};
                // A graphics control extension's data is one 4-byte sub-block, and `block[0]`
                // holds its length.
                if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
                    DGifExtensionToGCB(4, block + 1, &control);
                // Skips any further sub-blocks of the extension. giflib sets `block` to null after
                // the last one.
                while (block && DGifGetExtensionNext(m_gif, &block) == GIF_OK && block) {
                }
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                return readImage(control);
            }
        }
        // Reached on the terminator record or on a read error; both end the sequence.
        return {};
    }

private:
    // Hands giflib at most `length` bytes from the current offset and fewer at the end. For
    // example, with 10 bytes left and a request of 256, it copies 10 and returns 10.
    static int read(GifFileType* gif, GifByteType* into, int length)
    {
        auto* self = static_cast<GifFrames*>(gif->UserData);
        const qsizetype n = std::min<qsizetype>(length, self->m_bytes.size() - self->m_offset);
        std::memcpy(into, self->m_bytes.constData() + self->m_offset, size_t(n));
        self->m_offset += n;
        return int(n);
    }

    QImage readImage(const GraphicsControlBlock& control)
    {
        if (DGifGetImageDesc(m_gif) != GIF_OK)
            return {};
        const GifImageDesc& d = m_gif->Image;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : m_gif->SColorMap;
        // The disposal is only recorded here. It acts on the canvas at the start of the next
        // `next` call.
        m_disposal = control.DisposalMode;
        m_area = QRect(d.Left, d.Top, d.Width, d.Height);
        // For "restore to previous", the canvas is saved before this frame overwrites it.
        if (m_disposal == DISPOSE_PREVIOUS)
            m_before = m_canvas.copy();
        std::vector<GifPixelType> line(size_t(std::max(d.Width, 0)));
        for (int y = 0; y < d.Height; ++y) {
            if (DGifGetLine(m_gif, line.data(), d.Width) != GIF_OK)
                return {};
            const int cy = d.Top + y;
            for (int x = 0; x < d.Width; ++x) {
                const int index = line[size_t(x)];
                const int cx = d.Left + x;
                // Transparent indices, indices outside the palette and pixels past the canvas edge
                // leave the canvas as it was.
                if (index == control.TransparentColor || !map || index >= map->ColorCount ||
                    cx >= m_canvas.width() || cy >= m_canvas.height())
                    continue;
                const GifColorType c = map->Colors[index];
                m_canvas.setPixel(cx, cy, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        // Returns a copy, because later frames keep drawing on `m_canvas`.
        return m_canvas.copy();
    }

    void applyDisposal()
    {
        if (m_disposal == DISPOSE_BACKGROUND) {
            // Background disposal clears the frame's rectangle to black, the colour the canvas
            // starts with.
            QPainter(&m_canvas).fillRect(m_area, Qt::black);
        } else if (m_disposal == DISPOSE_PREVIOUS && !m_before.isNull()) {
            m_canvas = m_before;
        }
        // Cleared so that each disposal acts once.
        m_disposal = DISPOSAL_UNSPECIFIED;
    }

    QByteArray m_bytes;
    qsizetype m_offset = 0;
    GifFileType* m_gif = nullptr;
    QImage m_canvas;
    QImage m_before;
    QRect m_area;
    int m_disposal = DISPOSAL_UNSPECIFIED;
};

} // namespace scrivlet::bench
