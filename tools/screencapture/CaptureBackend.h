// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CaptureRequest.h"

#include <QObject>

namespace scrivlet {

// One way of letting the user pick what to capture and writing it to the request's path.
class CaptureBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CaptureBackend() override = default;

    // Starts the capture; `finished` follows once, on the main thread.
    virtual void start(const CaptureRequest& request) = 0;

signals:
    // `written` is true when the file is at the request's path; a cancelled or failed capture
    // leaves nothing there.
    void finished(bool written);
};

} // namespace scrivlet
