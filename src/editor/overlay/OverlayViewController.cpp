// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayViewController.h"

#include <QWidget>

namespace scrivlet {

class OpacityLayer {};
class OverlayView : public QWidget {};

// FIXME: the panel is not built yet; its public interface is settled.
OverlayViewController::OverlayViewController(QObject* parent) : QObject(parent) {}
OverlayViewController::~OverlayViewController() = default;
OverlayView* OverlayViewController::view() const
{
    return m_view.data();
}
void OverlayViewController::showOverlay(const QString&, const QString&, const QString&,
                                        OverlayIconType, QWidget*, double, bool)
{
}
void OverlayViewController::showOverlayForError(const Error&, QWidget*) {}
void OverlayViewController::hideOverlay() {}
bool OverlayViewController::isShown() const
{
    return false;
}
bool OverlayViewController::eventFilter(QObject* watched, QEvent* event)
{
    return QObject::eventFilter(watched, event);
}
void OverlayViewController::animationDidStop(bool) {}
void OverlayViewController::installEventMonitor() {}
void OverlayViewController::removeEventMonitor() {}

} // namespace scrivlet
