// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

double sideFor(double wanted, double visible, double minimum)
{
    if (wanted > visible)
        return visible;
    return std::max(wanted, minimum);
}

} // namespace

Size WindowSizing::frameSizeForContentSize(Size content, Size visibleArea, double extraHeight,
                                           Size minimumSize)
{
    return {sideFor(content.width + margin, visibleArea.width, minimumSize.width),
            sideFor(content.height + margin + extraHeight, visibleArea.height, minimumSize.height)};
}

void WindowSizing::resizeForContentSize(QWidget& window, Size content, const QWidget* contentView)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize visible = screen->availableGeometry().size();
    // Qt sizes the inside of a window; the rule speaks of the whole frame.
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    const double extra = contentView ? window.height() - contentView->height() : 0;
    const QSize minimum = window.minimumSize() + decoration;
    const Size frame = frameSizeForContentSize(content, Size::fromQt(QSizeF(visible)), extra,
                                               Size::fromQt(QSizeF(minimum)));
    window.resize(int(std::ceil(frame.width)) - decoration.width(),
                  int(std::ceil(frame.height)) - decoration.height());
}

} // namespace scrivlet
