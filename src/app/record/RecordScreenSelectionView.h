// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/record/RecordScreenState.h"
#include "platform/base/concurrency/Clock.h"

#include <QRect>
#include <QWidget>

#include <optional>

namespace scrivlet {

// The selection's picture: dashed edges, the corner marks while selecting, and the red line that
// runs clockwise from the top middle as the recording's time passes. Its frame is the selection
// grown by the outset; it takes no mouse events.
class RecordScreenSelectionView : public QWidget {
    Q_OBJECT
public:
    explicit RecordScreenSelectionView(QWidget* parent);
    ~RecordScreenSelectionView() override;

    void setState(RecordScreenState state);
    // The selection in the parent's coordinates.
    QRect selectionFrame() const;
    double elapsedRecordingPercent() const { return m_elapsedRecordingPercent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateElapsedRecordingIndicator();

    RecordScreenState m_state = RecordScreenState::Selecting;
    double m_elapsedRecordingPercent = 0;
    // Set once, when the recording is first animated.
    std::optional<Clock::Duration> m_recordingStart;
};

} // namespace scrivlet
