// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace scrivlet::test {

// A screen-sized window whose every pixel says where it is, and which changes with time: red
// and green the position within a 256-pixel tile (in device pixels), blue a tick that moves on
// every 100 ms. Any recorded area then tells where it came from.
class RecordingPattern : public QWidget {
public:
    RecordingPattern() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            ++m_tick;
            update();
        });
        m_ticks.start(100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double scale = devicePixelRatioF();
        QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (m_tick * 16) % 256);
        }
        image.setDevicePixelRatio(scale);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    QTimer m_ticks;
    int m_tick = 0;
};

// What ffprobe reads from a movie's first video stream: "codec,width,height", or nothing.
inline QString probeVideoStream(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream=codec_name,width,height", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace scrivlet::test
