// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>

class QScreen;

namespace scrivlet {

// What the selection views ask of the recording: start on a selected area, stop, or give up.
class RecordScreenDelegate {
public:
    virtual ~RecordScreenDelegate() = default;
    // `rect` is in the screen's own points (its window covers exactly the screen), y downward.
    virtual void beginRecordingSelectedScreenAreaRect(QRectF rect, QScreen* screen) = 0;
    virtual void stopRecording() = 0;
    virtual void cancel() = 0;
};

} // namespace scrivlet
