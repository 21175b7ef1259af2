// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Timing.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/formats/image/Picture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace scrivlet::bench {

// Benchmarks draw and read settings like the program does, on the offscreen platform, with
// settings and drafts in a private folder that goes with `home`. Call before the application
// object is made.
inline void prepareEnvironment(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
}

// Never runs a job: the pictures make their pixelated copies when first asked.
class IdlePool : public WorkerPool {
public:
    void start(QObject*, Task) override {}
};

// A photo-like gradient from blue at the band's top-left corner to orange at its bottom-right.
inline void paintPhotoBand(QPainter& p, const QRect& band)
{
    QLinearGradient gradient(QRectF(band).topLeft(), QRectF(band).bottomRight());
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 140, 60));
    p.fillRect(band, gradient);
}

// What a 5K capture holds (5120 × 2880 pixels, 2 per point): windows with lines of text on a
// light desktop and a photo-like gradient.
inline Picture screenLikeCapture()
{
    QImage image(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    p.setFont(font);
    for (int w = 0; w < 6; ++w) {
        const QRect window(120 + w * 780, 160 + (w % 3) * 820, 1500, 1100);
        p.fillRect(window, Qt::white);
        p.fillRect(window.x(), window.y(), window.width(), 56, QColor(220, 220, 225));
        p.setPen(QColor(40, 40, 40));
        for (int line = 0; line < 30; ++line)
            p.drawText(
                window.x() + 30, window.y() + 100 + line * 34,
                QStringLiteral("Line %1 of window %2: figures, notes, 12,345.67").arg(line).arg(w));
    }
    paintPhotoBand(p, QRect(0, 2300, 1800, 580));
    p.end();
    return Picture::fromPixels(image, 2);
}

} // namespace scrivlet::bench
