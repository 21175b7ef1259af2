// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/ScrollView.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"
#include "support/PlainCanvasPainter.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace scrivlet::test {

// Marks placed by their geometry, the way a user would have drawn them.
struct Marks {
    static std::shared_ptr<Graphic> withCorners(const GraphicClass& cls, const Rect& r)
    {
        return markWithCorners(cls, r);
    }
    static std::shared_ptr<Graphic> arrow(const GraphicClass& cls, Point from, Point to)
    {
        auto mark = cls.create(from);
        HandleArray h = mark->handles();
        h[0] = from;
        h[1] = to;
        mark->setHandles(h);
        return mark;
    }
    static std::shared_ptr<Graphic> pen(const std::vector<Point>& points)
    {
        auto mark = Pen::descriptor().create(points.front());
        std::static_pointer_cast<Pen>(mark)->setPoints(points);
        return mark;
    }
};

// A picture of `size` points (one pixel each) with a pattern a mosaic visibly changes: columns of
// black and white eight points wide.
inline QImage stripes(QSize size)
{
    QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pixels);
    p.fillRect(pixels.rect(), Qt::white);
    for (int x = 0; x < size.width(); x += 16)
        p.fillRect(x, 0, 8, size.height(), Qt::black);
    return pixels;
}

// An editor window as the program builds it: a window controller with its content area on a
// top-level widget, bound to a document with a white picture of 400 x 300 points, shown and
// active.
class CanvasFixture : public ::testing::Test {
public:
    explicit CanvasFixture(QImage picture = {})
    {
        Graphic::registerDefaults(UserDefaults::standard());
        if (picture.isNull()) {
            picture = QImage(400, 300, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::white);
        }
        document.setImage(std::make_unique<Image>(Picture::fromPixels(picture), &pool));
        window.setContentViewController(&content);
        window.setWindow(&top);
        content.view()->setParent(&top);
        window.setDocument(&document);
        // Sized after the document: binding it sizes the window to the picture.
        top.resize(picture.width() + 100, picture.height() + 100);
        content.view()->setGeometry(top.rect());
        top.show();
        QApplication::setActiveWindow(&top);
        settle();
    }
    ~CanvasFixture() override
    {
        window.setDocument(nullptr);
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

    CanvasViewController& canvasController() { return *content.canvasViewController(); }
    CanvasView& canvas() { return *canvasController().canvasView(); }
    UndoManager& undo() { return document.undoManager(); }
    const Document::GraphicList& marks() const { return document.graphics(); }

    // Lets the event loop come round until nothing is left: the undo group of the event closes,
    // deferred fittings run, repaints happen.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Puts marks into the document with no undo history, as an opened file has them.
    void seed(const GraphicList& list)
    {
        IndexSet at;
        for (size_t i = 0; i < list.size(); ++i)
            at.add(marks().size() + i);
        document.insertGraphics(list, at);
        settle();
        undo().removeAllActions();
    }

    // The canvas as the screen shows it, through its own paint event and caches.
    QImage shown() { return canvas().grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // The same scene drawn from scratch, every pass live with plain Qt painting.
    QImage drawnLive()
    {
        QImage out(canvas().size() * canvas().devicePixelRatioF(),
                   QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(canvas().devicePixelRatioF());
        out.fill(Qt::transparent);
        {
            QPainter painter(&out);
            PlainCanvasPainter::paint(painter, QRectF(canvas().rect()), canvas().grid(),
                                      canvas().scene());
        }
        return out.convertToFormat(QImage::Format_ARGB32);
    }

    // First, so the settings go back after everything that could still write them: the window
    // counts its openings.
    SettingsGuard settings{RatingPrompt::screenshotCounterKey, RatingPrompt::alreadyAskedKey};
    ManualPool pool;
    Document document{&pool};
    WindowController window;
    ContentViewController content;
    QWidget top;
};

// The largest difference of any channel between two pictures of the same size; -1 when the
// sizes differ.
inline int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(ra[x]) - qRed(rb[x])),
                              std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x])),
                              std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return worst;
}

} // namespace scrivlet::test
