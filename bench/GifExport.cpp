// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF export of a recording as a program of its own, so the GIF benchmark can time the whole
// process, start-up included, as it times FFmpeg's:
//   gif-export MOVIE OVERLAY.png OUT.gif
// The overlay (the marks on a transparent background, the movie's size) is laid over every frame,
// as the document does when it exports.
#include "BenchSupport.h"
#include "model/content/Video.h"
#include "model/export/VideoExporter.h"
#include "platform/formats/media/MovieModule.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace scrivlet;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gif-export MOVIE OVERLAY.png OUT.gif\n");
        return 2;
    }
    QTemporaryDir home;
    bench::prepareEnvironment(home);
    MovieModule::setLocation(QStringLiteral(SCRIVLET_MOVIE_MODULE));
    QCoreApplication app(argc, argv);
    UserDefaults settings(home.filePath(QStringLiteral("defaults.plist")));
    auto video = Video::fromFile(QString::fromLocal8Bit(argv[1]), &settings);
    if (!video) {
        std::fprintf(stderr, "%s\n", qPrintable(video.error()));
        return 1;
    }
    const QImage marks(QString::fromLocal8Bit(argv[2]));
    if (marks.isNull()) {
        std::fprintf(stderr, "the overlay %s cannot be read\n", argv[2]);
        return 1;
    }
    const Picture overlay =
        Picture::fromPixels(marks.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QByteArray gif;
    std::optional<Error> failure;
    VideoExporter::GIFDataForVideo(*video.value(), overlay)
        .subscribe(Observer<QByteArray>{
            [&](const QByteArray& data) { gif = data; }, [&](const Error& e) { failure = e; }, {}});
    if (failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure->description));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || out.write(gif) != gif.size()) {
        std::fprintf(stderr, "%s cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
