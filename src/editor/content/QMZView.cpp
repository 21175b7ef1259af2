// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/QMZView.h"

namespace scrivlet {

QMZView::QMZView(QWidget* parent) : QWidget(parent)
{
    m_layer.setAnchorPoint({0.5, 0.5});
    // Every applied layer change schedules a repaint of this widget.
    m_layer.setChangeHandler([this] { update(); });
}

QMZView::~QMZView()
{
    // Cleared so the handler, which captures this, cannot run on a view being destroyed.
    m_layer.setChangeHandler({});
}

void QMZView::setIgnoreViewBackingLayerSynchronization(bool on)
{
    m_layer.setIgnoresViewSynchronization(on);
}

} // namespace scrivlet
