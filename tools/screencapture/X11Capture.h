// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CaptureBackend.h"
#include "CaptureOverlay.h"

#include <memory>
#include <vector>

namespace scrivlet {

// Capture on an X11 display. Every screen is read before anything appears, so the user picks
// from a frozen picture (menus and tooltips stay as they were, and no compositing manager is
// needed). Then one overlay per screen lets the user drag an area or pick a window.
class X11Capture final : public CaptureBackend {
    Q_OBJECT
public:
    using CaptureBackend::CaptureBackend;
    ~X11Capture() override;

    void start(const CaptureRequest& request) override;

private:
    struct Screen {
        QPixmap frozen;
        QPoint rootOrigin;
        double scale = 1;
        std::unique_ptr<CaptureOverlay> overlay;
    };

    void chosen(const Screen& screen, const QRect& rootRect, bool isWindow);
    void finish(bool written);

    CaptureRequest m_request;
    std::vector<Screen> m_screens;
    bool m_finished = false;
};

} // namespace scrivlet
