// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/content/ViewLayer.h"

#include <QWidget>

namespace scrivlet {

// A view drawn through its own ViewLayer, anchored at its centre, whose layer can be told to
// ignore anchor-point and affine-transform changes (see ViewLayer). The flag lives on the layer
// alone: setting it here sets it on the current layer and the view keeps no copy.
class QMZView : public QWidget {
    Q_OBJECT
public:
    explicit QMZView(QWidget* parent = nullptr);
    ~QMZView() override;

    ViewLayer& layer() { return m_layer; }
    const ViewLayer& layer() const { return m_layer; }

    void setIgnoreViewBackingLayerSynchronization(bool on);

private:
    ViewLayer m_layer;
};

} // namespace scrivlet
