// SPDX-License-Identifier: GPL-3.0-or-later
// scrivlet-screencapture [-W] -o -i <path>
//
// Lets the user pick an area (or with -W a window) of the screen and writes it as a PNG to
// <path>. Exits 0 when the file was written, 1 when the user cancelled or the capture failed
// (nothing is written then), 2 on a wrong command line.
#include "CaptureRequest.h"
#include "PortalCapture.h"
#include "X11Capture.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace scrivlet;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString error;
    const auto request = CaptureRequest::parse(app.arguments().mid(1), &error);
    if (!request) {
        std::fprintf(
            stderr, "scrivlet-screencapture: %s\nusage: scrivlet-screencapture [-W] -o -i <path>\n",
            qPrintable(error));
        return 2;
    }
    // On X11 the screen can be read directly; everywhere else only the desktop's portal may.
    std::unique_ptr<CaptureBackend> backend;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        backend = std::make_unique<X11Capture>();
    else
        backend = std::make_unique<PortalCapture>();
    QObject::connect(backend.get(), &CaptureBackend::finished, &app,
                     [](bool written) { QCoreApplication::exit(written ? 0 : 1); });
    QTimer::singleShot(0, backend.get(), [&backend, &request] { backend->start(*request); });
    return app.exec();
}
