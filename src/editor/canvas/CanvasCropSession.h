// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasCrop.h"
#include "platform/base/geometry/Rect.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace scrivlet {

class CanvasView;
class Document;

// The crop of one canvas, from the press that starts it to its commit or its end: it makes the
// crop through the installed factory, shows it on the canvas view, keeps the keyboard on the
// canvas (which hands keys to the crop first) and, on commit, cuts the document to it as one
// undo step. Without a factory there is no crop. Main thread only.
class CanvasCropSession {
public:
    // `setCanvasSize` resizes the canvas after a commit.
    CanvasCropSession(QPointer<CanvasView> canvasView, std::function<void(Size)> setCanvasSize);
    ~CanvasCropSession();
    CanvasCropSession(const CanvasCropSession&) = delete;
    CanvasCropSession& operator=(const CanvasCropSession&) = delete;

    // The crop tool comes with a later part; until its factory is set no crop begins.
    static void setFactory(CropFactory factory);

    CanvasCrop* crop() const { return m_crop.get(); }
    // Ends any crop and starts one of zero size at p on the canvas view; null when none can be
    // made.
    CanvasCrop* begin(Point p);
    // Gives the keyboard to the canvas, which passes keys to the crop first.
    void focus();
    // Drops the crop, if any, and gives the keyboard back to the canvas.
    void stop();
    // Ends the crop and cuts `document` to its rectangle; nothing without a crop.
    void commit(Document& document);

private:
    QPointer<CanvasView> m_canvasView;
    std::function<void(Size)> m_setCanvasSize;
    std::unique_ptr<CanvasCrop> m_crop;
};

} // namespace scrivlet
