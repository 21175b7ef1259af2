// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

namespace scrivlet {

// The scroll view around the canvas. A document view smaller than the visible area is centred in
// that axis; an axis in which it is larger scrolls. The two axes are decided independently, so a
// narrow, tall picture sits in the middle across and scrolls up and down.
//
// Centring rounds half a point away from zero in the y-up terms of the canvas: an odd difference
// of 101 points leaves 51 on the left and at the bottom, 50 on the right and at the top.
// QScrollArea's own centring divides in integers and would give 50 on the left, so the document
// view is placed here rather than by an alignment flag.
//
// No frame, scroll bars only when needed, and the editor's dark grey behind the document view.
class ScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The grey behind a picture smaller than the window: white level 30/255, opaque.
    static QColor backgroundColor();

    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // The view that scrolls; the scroll view takes it over (it becomes a child of the viewport)
    // and follows its size. Its size is its own: the scroll view never resizes it.
    void setDocumentView(QWidget* view);
    QWidget* documentView() const { return m_documentView.data(); }

    // Shows the top of the document view (the top-left in a view wider than the window).
    void scrollToTop();

    // The origin of the visible area in the document view's y-up coordinates, for one axis in
    // which the visible length is at least the document's: half the difference, rounded half
    // away from zero (negative: the document lies inside the visible area).
    static double centredClipOrigin(double documentLength, double visibleLength);
    // Where the document view's top-left corner goes in the viewport (y-down), given the scroll
    // bars' positions for the axes that scroll.
    static QPoint documentPosition(QSize document, QSize visible, QPoint scrollValues);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScrollRange();
    void placeDocumentView();

    QPointer<QWidget> m_documentView;
};

} // namespace scrivlet
