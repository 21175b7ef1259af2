// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ScrollView.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

// Wheel and arrow steps of the scroll bars, in points.
constexpr int scrollStep = 20;

} // namespace

QColor ScrollView::backgroundColor()
{
    return QColor::fromRgbF(30.0 / 255.0, 30.0 / 255.0, 30.0 / 255.0, 1.0);
}

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The viewport fills its own background, so the grey shows around a document view smaller than
    // it.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, backgroundColor());
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(scrollStep);
    verticalScrollBar()->setSingleStep(scrollStep);
}

ScrollView::~ScrollView() = default;

// The old view is unparented, not deleted, and its filter removed, so its resizes stop reaching
// this view.
void ScrollView::setDocumentView(QWidget* view)
{
    if (m_documentView == view)
        return;
    if (m_documentView) {
        m_documentView->removeEventFilter(this);
        m_documentView->setParent(nullptr);
    }
    m_documentView = view;
    if (view) {
        view->setParent(viewport());
        view->installEventFilter(this);
        view->show();
    }
    updateScrollRange();
}

void ScrollView::scrollToTop()
{
    // Placed directly because setValue sends no scroll when the bar is already at its minimum.
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    placeDocumentView();
}

double ScrollView::centredClipOrigin(double documentLength, double visibleLength)
{
    // std::round takes halves away from zero, which is the rule.
    return std::round((documentLength - visibleLength) * 0.5);
}

QPoint ScrollView::documentPosition(QSize document, QSize visible, QPoint scrollValues)
{
    // Axes that scroll put the view at minus the bar's value.
    QPoint position(-scrollValues.x(), -scrollValues.y());
    // Document 100 wide, visible 201: centredClipOrigin gives round(-50.5) = -51, so x = 51 and 50
    // points are left on the right.
    if (visible.width() >= document.width())
        position.setX(int(-centredClipOrigin(document.width(), visible.width())));
    if (visible.height() >= document.height()) {
        // The clip origin counts from the bottom (y up); the widget is placed by its top.
        const double bottomGap = -centredClipOrigin(document.height(), visible.height());
        // Document 100 tall, visible 201: bottomGap = 51, so y = 201 - 100 - 51 = 50 points from
        // the top, with 51 below.
        position.setY(int(visible.height() - document.height() - bottomGap));
    }
    return position;
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// dx and dy are ignored: the position is worked out again from the bar values, so centred axes
// stay centred.
void ScrollView::scrollContentsBy(int, int)
{
    placeDocumentView();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    // The document view sizes itself, so its Resize events must refresh ranges and placement.
    if (watched == m_documentView && event->type() == QEvent::Resize)
        updateScrollRange();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ScrollView::updateScrollRange()
{
    // With no document view this is an invalid QSize with negative sides, which leaves both ranges
    // at 0.
    const QSize document = m_documentView ? m_documentView->size() : QSize();
    const QSize visible = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // A document no larger than the viewport gets range 0…0, which hides that bar under
    // ScrollBarAsNeeded. A page step of at least 1 keeps an empty viewport valid.
    h->setRange(0, std::max(0, document.width() - visible.width()));
    h->setPageStep(std::max(1, visible.width()));
    v->setRange(0, std::max(0, document.height() - visible.height()));
    v->setPageStep(std::max(1, visible.height()));
    placeDocumentView();
}

void ScrollView::placeDocumentView()
{
    if (!m_documentView)
        return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    m_documentView->move(documentPosition(m_documentView->size(), viewport()->size(), scroll));
}

} // namespace scrivlet
