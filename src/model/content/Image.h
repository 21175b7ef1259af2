// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "platform/base/geometry/Rect.h"
#include "platform/formats/image/Picture.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace scrivlet {

class WorkerPool;

// The picture a document marks up, with what belongs to it: whether the export gets a drop
// shadow, the display scale in percent, the pixels per inch it was made at, and the pixelated
// copy every pixelate mark paints from.
//
// The pixelated copy is made in the background whenever the picture changes. The job gets a copy
// of the picture taken here, on the main thread, and the generation it belongs to; a result
// that comes back after the picture changed again is dropped, so a slow job never overwrites the
// copy of a newer picture. Until a result arrives the getter makes the copy itself.
//
// Announced keys: "image" (setImage, cropToRect), "scale" (setScale, with its old value) and
// "hasShadow". A resize replaces the picture without announcing "image", so undo records the
// scale change alone. Main thread only.
class Image : public Observable {
public:
    // Posted (object: the Image) after every resize and crop.
    static const QString scaleChangedNotification;
    static const QString imageKey;
    static const QString scaleKey;
    static const QString ppiKey;

    // `pool` runs the pixelation jobs; the program's shared pool unless a test brings its own.
    explicit Image(Picture picture, WorkerPool* pool = nullptr);
    ~Image() override;

    const Picture& image() const { return m_image; }
    // Replaces the picture (announced) and starts its pixelated copy.
    void setImage(const Picture& picture);

    // The pixelated copy of the current picture; made here and kept when none has arrived yet.
    const Picture& pixelatedImage();
    void setPixelatedImage(const Picture& picture) { m_pixelated = picture; }

    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool on);

    // Display scale in percent; 100 is the picture as made or as last cropped.
    double scale() const { return m_scale; }
    // Resizes the picture from its current scale to `percent` (single-precision factors, as the
    // sizes stored by earlier versions were computed), announces "scale" and posts the
    // notification. A percentage that is not a positive number is refused.
    void setScale(double percent);
    // The scale as a saved document gives it: nil, zero, negative or not a number reads as 100.
    void setDecodedScale(const Value& scale);

    double PPI() const { return m_ppi; }
    void setPPI(double ppi) { m_ppi = ppi; }

    // Replaces the picture by the part under `rect` (points of the current picture, origin
    // bottom-left) at the picture's own pixels per point, clears the shadow flag, makes the result
    // the new 100 % and posts the notification. Answers the new picture. A rectangle with no
    // area, or one too large to allocate, changes nothing and answers the current picture.
    Picture cropToRect(const Rect& rect);

    // Starts the background pixelation of the current picture.
    void generatePixelatedImageOnBackgroundThread();

    Value value(const QString& key) const override;
    bool setValue(const QString& key, const Value& value) override;

private:
    // The pixels per inch of a picture: pixels wide × 72 / width in points, 72 when that is not
    // a usable number (no picture).
    static double ppiOf(const Picture& picture);
    void replacePixelated();

    Picture m_image;
    Picture m_pixelated;
    bool m_hasShadow = false;
    double m_scale = 100;
    double m_ppi = 72;
    // Counts picture changes; a pixelation result is kept only for the generation it was made
    // for.
    uint64_t m_generation = 0;
    WorkerPool* m_pool;
    // Receives the background results; going with the Image, it drops any still on their way.
    std::unique_ptr<QObject> m_receiver;
};

} // namespace scrivlet
