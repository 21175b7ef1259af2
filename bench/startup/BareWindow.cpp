// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under the floor: a Qt window that decodes nothing and paints one colour, so the
// start-up benchmark shows what any Qt window costs to appear beside what the picture adds.
//
//   startup-bare COLOUR PICTURE   a window sized as startup-anchor sizes its window for PICTURE
//                                 (only the file's header is read);
//   startup-bare COLOUR --screen  a borderless window over the whole screen, made as the capture
//                                 overlay is made.
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

class FilledWindow final : public QWidget {
public:
    FilledWindow(const QColor& colour, Qt::WindowFlags flags)
        : QWidget(nullptr, flags), m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("usage: startup-bare COLOUR PICTURE|--screen\n", stderr);
        return 2;
    }
    const QColor colour = QColor::fromString(QLatin1String(argv[1]));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QLatin1String(argv[2]) == QLatin1String("--screen")) {
        FilledWindow window(colour, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                        Qt::X11BypassWindowManagerHint | Qt::Tool);
        window.setGeometry(screen->geometry());
        window.show();
        return QApplication::exec();
    }
    QImageReader reader(QString::fromLocal8Bit(argv[2]));
    const QSize pixels = reader.size();
    if (!pixels.isValid())
        return 1;
    // The same size startup-anchor gives the picture: 2x, fitted into the screen.
    const QSizeF points = QSizeF(pixels) / 2;
    const QRect area = screen->availableGeometry();
    const double scale =
        std::min({1.0, area.width() / points.width(), area.height() / points.height()});
    FilledWindow window(colour, {});
    window.resize(int(points.width() * scale), int(points.height() * scale));
    window.show();
    return QApplication::exec();
}
