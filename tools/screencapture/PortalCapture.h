// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CaptureBackend.h"

#include <QVariantMap>

namespace scrivlet {

// Capture through the desktop's screenshot portal (org.freedesktop.portal.Screenshot), the one
// way a Wayland client may read the screen. The portal shows its own interactive dialogue; its
// answer arrives as a Response signal on a request object, whose file is copied to the path.
// A refusal or a cancelled dialogue writes nothing.
//
// The portal picks area, window or screen in its own dialogue, so window mode is only a hint,
// and its pictures are opaque: a window taken this way opens as an area capture.
class PortalCapture final : public CaptureBackend {
    Q_OBJECT
public:
    using CaptureBackend::CaptureBackend;

    void start(const CaptureRequest& request) override;

private slots:
    void response(uint code, const QVariantMap& results);

private:
    void listen(const QString& requestPath);
    void finish(bool written);

    CaptureRequest m_request;
    QStringList m_listening;
    bool m_finished = false;
};

} // namespace scrivlet
