// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/NamedImage.h"
#include "platform/drawing/graphics/DrawnImages.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <array>

namespace scrivlet {

namespace {

// Every share picture is drawn in black in a 16-point square; the menu and toolbar sizes scale
// it, and the icon paints its shape in the palette's text colour.
constexpr double kSide = 16;

// The default width is 1.5 units of the 16-unit grid. Round caps and joins keep the line ends
// smooth once sized() scales them up to 18 or 32.
QPen shapePen(double width = 1.5)
{
    QPen pen(Qt::black, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Adds a closed cloud outline to the path. It starts at the bottom left (4.5, 12.5), crosses three
// bumps over the top and closes along the flat base at y 12.5. upload() strokes it and cloudApp()
// fills it.
void cloudPath(QPainterPath& path)
{
    path.moveTo(4.5, 12.5);
    path.cubicTo(2, 12.5, 1.5, 9, 3.8, 8.3);
    path.cubicTo(3.8, 5, 8, 3.5, 9.6, 6);
    path.cubicTo(11.8, 4.5, 14.2, 6.5, 13.2, 8.6);
    path.cubicTo(15.4, 9.3, 14.8, 12.5, 12.5, 12.5);
    path.closeSubpath();
}

void upload(QPainter& p)
{
    QPainterPath cloud;
    cloudPath(cloud);
    p.setPen(shapePen());
    p.drawPath(cloud);
    // The stem starts at 14.5, below the cloud's base at 12.5, so the arrow reads as rising out of
    // the cloud.
    p.drawLine(QPointF(8.5, 14.5), QPointF(8.5, 8));
    p.drawPolyline(QPolygonF({QPointF(6.3, 10.2), QPointF(8.5, 8), QPointF(10.7, 10.2)}));
}

void cloudApp(QPainter& p)
{
    QPainterPath cloud;
    cloudPath(cloud);
    // Filled with no pen, so this picture is a solid shape while the upload picture is an outline.
    p.fillPath(cloud, Qt::black);
}

void email(QPainter& p)
{
    p.setPen(shapePen());
    // The .75 offsets keep a 1.5-wide stroke inside the square: the left edge at 1.75 paints from
    // 1.0 to 2.5. The flap's middle point at x 8 is the square's centre.
    p.drawRoundedRect(QRectF(1.75, 3.75, 12.5, 9), 1, 1);
    p.drawPolyline(QPolygonF({QPointF(2.2, 4.4), QPointF(8, 9), QPointF(13.8, 4.4)}));
}

void copy(QPainter& p)
{
    p.setPen(shapePen());
    p.drawRoundedRect(QRectF(5.25, 5.25, 8.5, 9.5), 1, 1);
    // Only the parts of the back sheet that show around the front sheet are drawn, as one open
    // polyline.
    p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(2.25, 11), QPointF(2.25, 1.75),
                              QPointF(10, 1.75), QPointF(10, 2.75)}));
}

void bubble(QPainter& p)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1.75, 2.25, 12.5, 8.5), 3, 3);
    QPainterPath tail;
    tail.moveTo(4.5, 10);
    tail.lineTo(3.5, 14);
    tail.lineTo(8, 10.5);
    p.setPen(shapePen());
    // Uniting the tail with the bubble makes one outline, so no line is drawn where the tail meets
    // the bubble.
    p.drawPath(path.united(tail));
}

void message(QPainter& p)
{
    bubble(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Three dots, 3 units apart at y 6.5, filled with no pen so their size stays 1.8 across at any
    // scale.
    for (const double x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, 6.5), 0.9, 0.9);
}

void drag(QPainter& p)
{
    p.setPen(shapePen());
    p.drawLine(QPointF(8, 1.75), QPointF(8, 14.25));
    p.drawLine(QPointF(1.75, 8), QPointF(14.25, 8));
    // Each head is an open V whose tip is an end of one of the two lines.
    const std::array<QPolygonF, 4> heads = {
        QPolygonF({QPointF(6, 3.75), QPointF(8, 1.75), QPointF(10, 3.75)}),
        QPolygonF({QPointF(6, 12.25), QPointF(8, 14.25), QPointF(10, 12.25)}),
        QPolygonF({QPointF(3.75, 6), QPointF(1.75, 8), QPointF(3.75, 10)}),
        QPolygonF({QPointF(12.25, 6), QPointF(14.25, 8), QPointF(12.25, 10)}),
    };
    for (const QPolygonF& head : heads)
        p.drawPolyline(head);
}

void save(QPainter& p)
{
    p.setPen(shapePen());
    // The tray is open at the top, and the arrow's tip at y 10.5 sits just inside its sides.
    p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)}));
    p.drawLine(QPointF(8, 1.75), QPointF(8, 10.5));
    p.drawPolyline(QPolygonF({QPointF(5, 7.5), QPointF(8, 10.5), QPointF(11, 7.5)}));
}

void tweet(QPainter& p)
{
    bubble(p);
    // No pen is set here: it draws with the stroke pen that bubble() left on the painter.
    p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 4.5));
    p.drawPolyline(QPolygonF({QPointF(7.5, 4.5), QPointF(10.5, 4.5), QPointF(10.5, 7.2)}));
}

void post(QPainter& p)
{
    const std::array<QPointF, 3> nodes = {QPointF(12, 3.5), QPointF(4, 8), QPointF(12, 12.5)};
    p.setPen(shapePen());
    p.drawLine(nodes[0], nodes[1]);
    p.drawLine(nodes[1], nodes[2]);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The discs go on after the lines, so they cover the line ends at each node.
    for (const QPointF& node : nodes)
        p.drawEllipse(node, 2.2, 2.2);
}

// An outlined box with a centre fold from (8, 8.5) down to (8, 15), and two flaps that meet at (8,
// 4.5) above the lid.
void dropbox(QPainter& p)
{
    p.setPen(shapePen());
    p.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(8, 8.5), QPointF(13.5, 6.5),
                             QPointF(13.5, 13), QPointF(8, 15), QPointF(2.5, 13)}));
    p.drawLine(QPointF(8, 8.5), QPointF(8, 15));
    p.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(5, 2.5), QPointF(8, 4.5)}));
    p.drawPolyline(QPolygonF({QPointF(13.5, 6.5), QPointF(11, 2.5), QPointF(8, 4.5)}));
}

// Menus show the pictures at 16 points, toolbars at 18, the service chooser's rows at 32.
DrawnImages::Picture sized(int side, void (*draw)(QPainter&))
{
    return {QSize(side, side), [side, draw](QPainter& p) {
                // The factor is side / 16: 1.0 for menus, 1.125 for toolbars (18) and 2.0 for the
                // service pictures (32). side and draw are captured by value so the picture can be
                // drawn after this call returns.
                p.scale(side / kSide, side / kSide);
                draw(p);
            }};
}

const DrawnImages& pictures()
{
    // Built once, on the first call, by a lambda that is called at once; every later call gets the
    // same map.
    static const DrawnImages all = [] {
        // Each of the ten subjects gets two entries, "Action <subject>" at 16 and "Toolbar
        // <subject>" at 18, which makes 20 names.
        const std::array<std::pair<const char*, void (*)(QPainter&)>, 10> subjects = {{
            {"Upload", upload},
            {"Email", email},
            {"Copy", copy},
            {"Message", message},
            {"Drag", drag},
            {"Save", save},
            {"Tweet", tweet},
            {"Post", post},
            {"Dropbox", dropbox},
            {"CloudApp", cloudApp},
        }};
        std::map<QString, DrawnImages::Picture> drawn;
        for (const auto& [subject, draw] : subjects) {
            // Every generated name is distinct, so no emplace here is skipped because its key is
            // already taken.
            drawn.emplace(QStringLiteral("Action ") + QLatin1String(subject), sized(16, draw));
            drawn.emplace(QStringLiteral("Toolbar ") + QLatin1String(subject), sized(18, draw));
        }
        // The services' pictures: the chooser's rows and the Services pane's signed-out view
        // centre theirs, the signed-in view sets it at the left, and the pane's service pop-up
        // shows it at menu size.
        using Draw = void (*)(QPainter&);
        const std::array<std::pair<const char*, Draw>, 2> services = {{
            {"Dropbox", dropbox},
            {"CloudApp", cloudApp},
        }};
        // Each service adds three names, so the map holds 26 in all. "Centered" and "Left" are the
        // same 32-unit drawing; where it sits is left to the widget that shows it.
        for (const auto& [service, draw] : services) {
            const QString name = QStringLiteral("Service ") + QLatin1String(service);
            drawn.emplace(name + QStringLiteral(" Centered"), sized(32, draw));
            drawn.emplace(name + QStringLiteral(" Left"), sized(32, draw));
            drawn.emplace(name + QStringLiteral(" MenuItem"), sized(16, draw));
        }
        return DrawnImages(std::move(drawn));
    }();
    return all;
}

} // namespace

QIcon NamedImage::icon(const QString& name)
{
    // An unknown name returns before any drawing is done.
    if (!pictures().contains(name))
        return QIcon();
    // The colour is read on each call, so icons made after a palette change use the new text
    // colour, while icons made earlier keep theirs.
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    // A 1x and a 2x pixmap go into the same icon, so Qt can pick the sharper one on a high-density
    // screen.
    for (const double ratio : {1.0, 2.0})
        icon.addPixmap(
            QPixmap::fromImage(DrawnImages::templateImage(pictures().image(name, ratio), ink)));
    // A list highlights its current row in the selection colour, where the picture is white.
    if (name.endsWith(QLatin1String(" MenuItem"))) {
        // Only "MenuItem" names get pixmaps for the selected mode; other icons leave that mode to
        // Qt's default handling.
        for (const double ratio : {1.0, 2.0})
            icon.addPixmap(QPixmap::fromImage(DrawnImages::templateImage(
                               pictures().image(name, ratio), QColor(Qt::white))),
                           QIcon::Selected);
    }
    return icon;
}

} // namespace scrivlet
