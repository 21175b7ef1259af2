// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the start-up benchmark: the least a Qt program does to show a picture. It reads
// the PNG named on its command line, opens one window fitted to the screen and paints the
// picture scaled into it, as an editor window would.
#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace {

class PictureWindow final : public QWidget {
public:
    explicit PictureWindow(QImage image) : m_image(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("usage: startup-anchor PICTURE\n", stderr);
        return 2;
    }
    QImage image = QImageReader(QString::fromLocal8Bit(argv[1])).read();
    if (image.isNull())
        return 1;
    // Pixels per point from the file's density: 144 dpi is a 2x picture.
    image.setDevicePixelRatio(std::max(1.0, std::round(image.dotsPerMeterX() * 0.0254 / 72.0)));
    PictureWindow window(image);
    const QSizeF points = image.deviceIndependentSize();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const double scale =
        std::min({1.0, screen.width() / points.width(), screen.height() / points.height()});
    window.resize(int(points.width() * scale), int(points.height() * scale));
    window.show();
    return QApplication::exec();
}
