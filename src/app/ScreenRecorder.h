// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace scrivlet {

// A screen recording in progress, from the selection of its area until its movie is written:
// what the record command needs to start, stop and follow one.
class ScreenRecorder {
public:
    // Receives the finished movie's path, or nothing when the recording ended without one.
    using Completion = std::function<void(std::optional<QString> moviePath)>;

    virtual ~ScreenRecorder() = default;

    // Shows the area selection.
    virtual void showWindows(QObject* sender) = 0;
    // Whether its windows are on screen.
    virtual bool isVisible() const = 0;
    virtual bool isRecording() const = 0;
    virtual void stopRecording() = 0;
};

} // namespace scrivlet
