// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <map>

namespace scrivlet {

// A set of small pictures drawn in code by name rather than shipped as files, so they are sharp
// at any backing scale. Each picture is a size in points and a function that paints it in that
// point space.
class DrawnImages {
public:
    using Draw = std::function<void(QPainter&)>;
    struct Picture {
        QSize size;
        Draw draw;
    };

    explicit DrawnImages(std::map<QString, Picture> pictures);

    bool contains(const QString& name) const;
    // The picture called `name` at `devicePixelRatio`, antialiased on a transparent background;
    // a null image for an unknown name.
    QImage image(const QString& name, double devicePixelRatio = 1.0) const;
    // The picture's size in points; empty for an unknown name.
    QSize pointSize(const QString& name) const;

    // `image`'s shape filled with `color` (its alpha times the image's alpha).
    static QImage templateImage(const QImage& image, const QColor& color);

private:
    std::map<QString, Picture> m_pictures;
};

} // namespace scrivlet
