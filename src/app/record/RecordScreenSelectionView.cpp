// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenSelectionView.h"

#include "app/record/RecordScreenGeometry.h"
#include "platform/base/concurrency/Clock.h"
#include "platform/base/core/Log.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace scrivlet {

RecordScreenSelectionView::RecordScreenSelectionView(QWidget* parent) : QWidget(parent)
{
    // Drags and clicks pass through to the window underneath, which owns the selection logic.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RecordScreenSelectionView::~RecordScreenSelectionView()
{
    Log::debug(QStringLiteral("app.record"), QStringLiteral("dealloc RecordScreenSelectionView"));
}

QRect RecordScreenSelectionView::selectionFrame() const
{
    // geometry() is given in the parent's coordinates, so removing the outset from it yields the
    // selection in those coordinates.
    return RecordScreenGeometry::selectionFrame(geometry());
}

void RecordScreenSelectionView::setState(RecordScreenState state)
{
    m_state = state;
    update();
    // Only the Recording state starts the elapsed-time line. Other states just repaint.
    if (state == RecordScreenState::Recording)
        animateElapsedRecordingIndicator();
}

void RecordScreenSelectionView::animateElapsedRecordingIndicator()
{
    Clock& clock = Clock::shared();
    if (!m_recordingStart)
        m_recordingStart = clock.now();
    // The callback repaints and then schedules the next one, so the line advances about every 10
    // ms. The chain ends once the maximum duration has passed or the state is Done.
    clock.callLater(std::chrono::milliseconds(10), this, [this] {
        const auto elapsed = (Clock::shared().now() - *m_recordingStart).count();
        if (elapsed > record::kMaximumDurationMs || m_state == RecordScreenState::Done)
            return;
        // For example, 2500 elapsed against the 10000 maximum gives 0.25, so a quarter of the ring
        // is red.
        m_elapsedRecordingPercent = double(elapsed) / record::kMaximumDurationMs;
        update();
        animateElapsedRecordingIndicator();
    });
}

void RecordScreenSelectionView::paintEvent(QPaintEvent*)
{
    const double outset = RecordScreenGeometry::kSelectionOutset;
    const QRectF selection = QRectF(rect()).adjusted(outset, outset, -outset, -outset);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The edge is drawn twice, white and then black with an offset of one dash. The dashes
    // alternate, so the edge shows on any background.
    QPen edge(QColor::fromRgbF(1, 1, 1, 0.6), 1.0);
    edge.setDashPattern({5, 5});
    painter.setPen(edge);
    // Moving out by half a pixel centres the 1-point line on the first pixel row outside the
    // selection.
    const QRectF edgeRect = selection.adjusted(-0.5, -0.5, 0.5, 0.5);
    painter.drawRect(edgeRect);
    edge.setColor(QColor::fromRgbF(0, 0, 0, 0.6));
    edge.setDashOffset(5);
    painter.setPen(edge);
    painter.drawRect(edgeRect);

    if (m_elapsedRecordingPercent > 0) {
        // The ring starts at the top middle and runs clockwise, since y grows downward. The
        // 3-point pen centred 1.5 outside the selection covers the 3 points beyond its edge.
        const QRectF ring = selection.adjusted(-1.5, -1.5, 1.5, 1.5);
        QPainterPath path(QPointF(ring.center().x(), ring.top()));
        path.lineTo(ring.topRight());
        path.lineTo(ring.bottomRight());
        path.lineTo(ring.bottomLeft());
        path.lineTo(ring.topLeft());
        path.closeSubpath();
        const double length = 2 * ring.width() + 2 * ring.height();
        const double width = 3.0;
        QPen progress(Qt::red, width, Qt::CustomDashLine, Qt::RoundCap, Qt::BevelJoin);
        // Qt's dashes are in line widths.
        const double done = std::clamp(m_elapsedRecordingPercent, 0.0, 1.0) * length;
        // A ring of 100×50 has a length of 300. At 0.25, done is 75, giving the pattern {25, 75}
        // in pen widths. The 0.001 floor keeps both entries positive when done is 0 or the full
        // length.
        progress.setDashPattern(
            {std::max(done, 0.001) / width, std::max(length - done, 0.001) / width});
        painter.setPen(progress);
        painter.drawPath(path);
    }

    if (m_state == RecordScreenState::Selecting) {
        const QRectF marks = selection.adjusted(-2, -2, 2, 2);
        // Capping the arm by the sides keeps each mark no longer than the selection's width or
        // height.
        const double arm = std::min({20.0, marks.width(), marks.height()});
        QPainterPath corners;
        const auto corner = [&corners, arm](QPointF at, double dx, double dy) {
            corners.moveTo(at + QPointF(dx * arm, 0));
            corners.lineTo(at);
            corners.lineTo(at + QPointF(0, dy * arm));
        };
        corner(marks.topLeft(), 1, 1);
        corner(marks.topRight(), -1, 1);
        corner(marks.bottomRight(), -1, -1);
        corner(marks.bottomLeft(), 1, -1);
        // A wider translucent black stroke goes under the white one, so the marks stay visible on
        // light backgrounds.
        painter.setPen(
            QPen(QColor::fromRgbF(0, 0, 0, 0.2), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.drawPath(corners);
        painter.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.drawPath(corners);
    }
}

} // namespace scrivlet
