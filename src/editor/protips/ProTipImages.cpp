// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipImages.h"

#include "editor/EditorConstants.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace scrivlet {

namespace {

// Paints the illustrations for the tips into a pixmap of ProTipImages::size(), scaled by the
// device pixel ratio. The name chooses between drawing key caps (copy, upload), a picture being
// dragged out with an Alt cap (drag), and a share menu in an image or link variant. The shared
// colours below are used by every drawing. Unknown names give a null pixmap.
const QColor kInk(60, 60, 67);
const QColor kKeyFace(250, 250, 252);
const QColor kKeyEdge(190, 190, 196);
const QColor kAccent(35, 129, 247);

// Key caps side by side, centred at height `y`, joined by "+".
void drawKeys(QPainter& p, const std::vector<QString>& keys, double y)
{
    QFont font = p.font();
    font.setPixelSize(18);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    std::vector<double> widths;
    double total = 0;
    constexpr double kGap = 30;
    for (const QString& key : keys) {
        // Each cap is at least 56 wide, otherwise the text width plus 28 of padding. For example,
        // with "Ctrl" measuring 30 and "Return" measuring 50, the caps are 58 and 78, and the
        // total is 58 + 78 + 30 = 166.
        widths.push_back(std::max(56.0, metrics.horizontalAdvance(key) + 28));
        total += widths.back();
    }
    total += kGap * double(keys.size() - 1);
    // The row is centred horizontally: x starts at half of what is left over from the image width.
    double x = (ProTipImages::size().width() - total) / 2;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Each cap is 56 tall and centred on y, spanning y - 28 to y + 28.
        const QRectF cap(x, y - 28, widths[i], 56);
        QPainterPath path;
        path.addRoundedRect(cap, 8, 8);
        // The edge colour is filled 3 below the face first, so only its bottom strip shows, as the
        // cap's depth.
        p.fillPath(path.translated(0, 3), kKeyEdge);
        p.fillPath(path, kKeyFace);
        p.setPen(QPen(kKeyEdge, 1));
        p.drawPath(path);
        p.setPen(kInk);
        p.drawText(cap, Qt::AlignCenter, keys[i]);
        x += widths[i];
        if (i + 1 < keys.size()) {
            // The "+" is centred in the gap cell, which has the caps' height.
            p.drawText(QRectF(x, y - 28, kGap, 56), Qt::AlignCenter, QStringLiteral("+"));
            x += kGap;
        }
    }
}

// A small landscape picture: what the user marks up.
void drawPicture(QPainter& p, const QRectF& frame)
{
    p.fillRect(frame, QColor(206, 228, 250));
    QPainterPath hills;
    // The hills run from the bottom-left corner through three points set as fractions of the
    // frame, then to the bottom-right corner.
    hills.moveTo(frame.bottomLeft());
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.8, frame.top() + frame.height() * 0.5);
    hills.lineTo(frame.bottomRight());
    hills.closeSubpath();
    p.fillPath(hills, QColor(92, 170, 110));
    p.setBrush(QColor(255, 204, 0));
    p.setPen(Qt::NoPen);
    // The sun sits at 78% across and 25% down, with a radius of 10% of the frame height.
    p.drawEllipse(QPointF(frame.left() + frame.width() * 0.78, frame.top() + frame.height() * 0.25),
                  frame.height() * 0.1, frame.height() * 0.1);
    // The brush is reset so the outline drawn next stays unfilled.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kKeyEdge, 1));
    p.drawRect(frame);
}

void drawDrag(QPainter& p)
{
    drawPicture(p, QRectF(40, 30, 150, 100));
    // The same picture on its way out, lifted and smaller.
    p.setOpacity(0.7);
    drawPicture(p, QRectF(250, 20, 105, 70));
    // Opacity is restored so the dashed line and the key are drawn fully opaque.
    p.setOpacity(1.0);
    p.setPen(QPen(kAccent, 3, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(195, 80), QPointF(245, 55));
    QFont font = p.font();
    font.setPixelSize(16);
    p.setFont(font);
    drawKeys(p, {QStringLiteral("Alt")}, 150);
}

void drawShareMenu(QPainter& p, bool links)
{
    const QRectF menu(110, 16, 180, 148);
    QPainterPath path;
    path.addRoundedRect(menu, 6, 6);
    p.fillPath(path, kKeyFace);
    p.setPen(QPen(kKeyEdge, 1));
    p.drawPath(path);
    QFont font = p.font();
    font.setPixelSize(15);
    p.setFont(font);
    const QString kind = links ? QStringLiteral("Link") : QStringLiteral("Image");
    const QStringList items = {QStringLiteral("Upload"), QStringLiteral("Email ") + kind,
                               QStringLiteral("Tweet ") + kind, QStringLiteral("Post ") + kind};
    // Rows are 30 tall at a 32 step, so four rows end at 10 + 4 × 32 = 138 inside the menu's 148.
    double y = menu.top() + 10;
    for (int i = 0; i < items.size(); ++i) {
        const QRectF row(menu.left() + 6, y, menu.width() - 12, 30);
        // The second row is drawn as the selected one: accent fill with white text.
        if (i == 1) {
            QPainterPath highlight;
            highlight.addRoundedRect(row, 4, 4);
            p.fillPath(highlight, kAccent);
            p.setPen(Qt::white);
        } else {
            p.setPen(kInk);
        }
        p.drawText(row.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, items[i]);
        y += 32;
    }
    // Only the link variant adds the caption beside the menu.
    if (links) {
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(300, 70, 100, 40), Qt::AlignCenter, QStringLiteral("Shift held"));
    }
}

} // namespace

QPixmap ProTipImages::image(const QString& name, qreal devicePixelRatio)
{
    // Checked first so that the final else branch below can only be reached by the two share
    // names.
    const bool known = name == drag || name == copy || name == upload ||
                       name == proTips::shareImage || name == proTips::shareLinkImage;
    if (!known)
        return QPixmap();
    // A zero or negative ratio falls back to 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so the drawing is not clipped: a width of 401 at a ratio of 1.25 gives 501.25,
    // which becomes 502 pixels.
    QPixmap pixmap(int(std::ceil(size().width() * ratio)), int(std::ceil(size().height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(242, 242, 247));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (name == drag)
        drawDrag(p);
    else if (name == copy)
        drawKeys(p, {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("C")}, 90);
    else if (name == upload)
        drawKeys(p, {QStringLiteral("Ctrl"), QStringLiteral("Return")}, 90);
    else
        drawShareMenu(p, name == proTips::shareLinkImage);
    return pixmap;
}

} // namespace scrivlet
