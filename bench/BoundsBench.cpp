// SPDX-License-Identifier: GPL-3.0-or-later
// The memory a document can make us use, at the bounds: a picture of Picture::kMaxPixels pixels
// (two 8K screens side by side, 15360 × 4320) saved, opened, exported with and without
// auto-scaling, and saved again, and the hostile cases the bounds refuse (a PNG header claiming
// 16,000 × 16,000 pixels, a 3 × 2 picture claiming 19,999 × 19,999 points). Prints the peak
// resident memory after each step beside the bound's own bitmap size (4 bytes a pixel).
// Goal: every step within a small multiple of the bound.
#include "DocumentBenchSupport.h"
#include "model/ModelConstants.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/PngChunks.h"

#include <sys/resource.h>

#include <cstdio>

using namespace scrivlet;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024; // kilobytes on Linux
}

void report(const char* step, bool ok)
{
    std::printf("%-58s %-7s peak %7.0f MB\n", step, ok ? "ok" : "refused", peakMegabytes());
}

// The largest picture we open: a light desktop with a band of gradient, so its PNG is small
// but not trivial.
Picture boundPicture()
{
    QImage image(15360, 4320, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    bench::paintPhotoBand(p, QRect(0, 3800, 15360, 520));
    p.end();
    return Picture::fromPixels(image, 2);
}

} // namespace

int main(int argc, char** argv)
{
    bench::DocumentBenchSetting setting(argc, argv);
    bench::IdlePool& pool = setting.pool;
    std::printf("bound: %lld pixels, %.0f MB as a bitmap\n",
                static_cast<long long>(Picture::kMaxPixels),
                double(Picture::kMaxPixels) * 4 / (1 << 20));
    report("start", true);

    // The hostile cases first, while the peak is still low.
    const PictureReadResult claimed = PictureReader::readData(test::pngClaiming(16000, 16000));
    report("open a PNG claiming 16,000 x 16,000 pixels", claimed.ok());
    {
        QImage tiny(3, 2, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::red);
        Document doc(&pool);
        doc.setImage(std::make_unique<Image>(Picture(tiny, Size(19999, 19999)), &pool));
        // At the point size (auto-scaling on, the default) the export would be 19,999 pixels
        // square: 1.6 GB.
        UserDefaults::standard().setValue(keys::disableAutoScaling, false);
        Error error;
        report("export a 3 x 2 picture claiming 19,999 x 19,999 points",
               doc.dataOfType(Export::pngType, &error).has_value());
    }

    QByteArray saved;
    {
        Document doc(&pool);
        bench::openCapture(doc, boundPicture(), pool, QStringLiteral("/captures/Wide.png"));
        // Without a shadow, whose margin would take the full-pixel export past the bound.
        doc.image()->setHasShadow(false);
        report("make a 15360 x 4320 picture", true);
        Error error;
        saved = doc.dataOfType(Document::typeName, &error).value_or(QByteArray());
        report("save it", !saved.isEmpty());
    }
    Document reopened(&pool);
    Error error;
    report("open the saved document", reopened.readFromData(saved, Document::typeName, &error));
    for (const bool disable : {false, true}) {
        UserDefaults::standard().setValue(keys::disableAutoScaling, disable);
        const bool png = reopened.dataOfType(Export::pngType, &error).has_value();
        report(disable ? "export PNG at full pixels" : "export PNG at the point size", png);
        const bool jpeg = reopened.dataOfType(Export::jpegType, &error).has_value();
        report(disable ? "export JPEG at full pixels" : "export JPEG at the point size", jpeg);
    }
    report("save it again",
           reopened.dataOfType(Document::typeName, &error).value_or(QByteArray()).size() > 0);
    return 0;
}
