// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace scrivlet {

// The pictures of the editor's toolbar, drawn in code rather than shipped as files so they are
// sharp at any backing scale: the tool icons ("Toolbar Arrow", "Toolbar Pen", ...), the share
// icon, the resize control's arrow ("DownArrowBlack"), the size slider's bar and knob, the
// separator and the small hover arrow of the pop-up buttons ("Toolbar Button Arrow").
//
// Every picture has a full-colour look. A "template" look keeps only its shape (alpha) and paints
// it in one colour, the way a toolbar shows a tool that is on, disabled, or in a window that is
// not the main one.
class ToolbarImages {
public:
    // The picture called `name` at `devicePixelRatio`; a null image for an unknown name.
    static QImage image(const QString& name, double devicePixelRatio = 1.0);
    // The picture's size in points; empty for an unknown name.
    static QSize pointSize(const QString& name);
    // `image`'s shape filled with `color` (its alpha times the image's alpha).
    static QImage templateImage(const QImage& image, const QColor& color);
};

} // namespace scrivlet
