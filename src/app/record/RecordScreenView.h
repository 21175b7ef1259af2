// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/record/RecordScreenState.h"
#include "platform/base/core/NotificationCenter.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace scrivlet {

class RecordScreenControlView;
class RecordScreenDelegate;
class RecordScreenSelectionView;

// The selection view of one screen: dims it, lets the user drag the area to record, places the
// control beside it and starts, stops or cancels through the delegate. The views of all screens
// keep one state through notifications.
//
// Without a compositing manager a clear window would be black: the view then shows `frozen` (the
// screen as it was before the windows came) while selecting, and from the start of the recording
// on its window is cut to the control and the selection's edge, so the recorded area shows the
// screen itself.
class RecordScreenView : public QWidget {
    Q_OBJECT
public:
    RecordScreenView(RecordScreenDelegate* delegate, QImage frozen, QWidget* parent);
    ~RecordScreenView() override;

    RecordScreenState state() const { return m_state; }
    RecordScreenSelectionView* selectionView() const { return m_selectionView; }
    RecordScreenControlView* controlView() const { return m_controlView; }

    void setState(RecordScreenState state);
    void beginRecording();
    void stopRecording();
    void controlClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    bool hasRecordableSelection() const;
    void updateWindowShape();
    void post(RecordScreenState state);

    RecordScreenDelegate* m_delegate;
    QImage m_frozen;
    RecordScreenSelectionView* m_selectionView;
    RecordScreenControlView* m_controlView;
    QPointF m_dragOrigin;
    RecordScreenState m_state = RecordScreenState::Selecting;
    NotificationCenter::Token m_stateObserver;
    NotificationCenter::Token m_mouseDownObserver;
    NotificationCenter::Token m_beginObserver;
};

} // namespace scrivlet
