// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasCropSession.h"

#include "editor/canvas/CanvasView.h"
#include "model/document/CropCommit.h"
#include "platform/framework/responder/ResponderChain.h"

namespace scrivlet {

namespace {

// Runs one crop on a canvas view. begin asks the shared factory, a function-local static that
// setFactory fills for every session, for a crop tool. It hands the tool callbacks that hold a
// QPointer rather than this, so after the view is gone they give empty bounds and a scale of 1.
// stop detaches and destroys the tool, and commit cuts the document to the tool's rectangle. Each
// start or end revalidates the shared responder chain.
CropFactory& cropFactory()
{
    static CropFactory factory;
    return factory;
}

} // namespace

void CanvasCropSession::setFactory(CropFactory factory)
{
    cropFactory() = std::move(factory);
}

CanvasCropSession::CanvasCropSession(QPointer<CanvasView> canvasView,
                                     std::function<void(Size)> setCanvasSize)
    : m_canvasView(std::move(canvasView)), m_setCanvasSize(std::move(setCanvasSize))
{
}

CanvasCropSession::~CanvasCropSession() = default;

CanvasCrop* CanvasCropSession::begin(Point p)
{
    if (!cropFactory() || !m_canvasView)
        return nullptr;
    // Detaches any earlier crop from the view before m_crop is replaced.
    stop();
    QPointer<CanvasView> view = m_canvasView;
    CropCanvas canvas{
        .bounds = [view] { return view ? view->frame() : Rect(); },
        .backingScale = [view] { return view ? view->devicePixelRatioF() : 1.0; },
        .setNeedsDisplay =
            [view] {
                if (view)
                    view->setNeedsDisplay();
            },
    };
    m_crop = cropFactory()(p, std::move(canvas));
    if (!m_crop)
        return nullptr;
    if (m_canvasView)
        m_canvasView->setCrop(m_crop.get());
    focus();
    ResponderChain::shared().revalidate();
    return m_crop.get();
}

void CanvasCropSession::focus()
{
    // The canvas keeps the focus and passes the keys to the crop first; its flag stays off.
    if (!m_crop || !m_canvasView)
        return;
    m_canvasView->resetFirstResponder();
    m_canvasView->setFocus();
}

void CanvasCropSession::stop()
{
    if (!m_crop)
        return;
    // Detached before the reset, so the view never keeps a pointer to a destroyed crop.
    if (m_canvasView)
        m_canvasView->setCrop(nullptr);
    m_crop.reset();
    if (m_canvasView) {
        m_canvasView->setNeedsDisplay();
        m_canvasView->makeFirstResponder();
    }
    ResponderChain::shared().revalidate();
}

void CanvasCropSession::commit(Document& document)
{
    if (!m_crop)
        return;
    // Read before stop, which destroys the crop.
    const Rect r = m_crop->frame();
    stop();
    CropCommit::commit(document, r, m_setCanvasSize);
}

} // namespace scrivlet
