// SPDX-License-Identifier: GPL-3.0-or-later
// A saved document, read the way opening a file reads it: Document::readFromData with the
// document's own type. Any bytes must open or be refused with a reason, never crash; a refused
// file leaves the document as it was; a document that opens must export as PNG and JPEG, with
// and without auto-scaling, or fail with the save error when its bitmap would pass the bounds;
// and after one turn of the event loop (in which texts fit themselves to their contents) it
// must save, open again and save as the same document, since the next save is what the user's
// work becomes.
#include "FuzzSupport.h"
#include "PlistMutator.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/ExportRenderer.h"
#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PlistPtr.h"
#include "platform/framework/settings/UserDefaults.h"

#include <plist/plist.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>
#include <optional>

using namespace scrivlet;

namespace {

// Pictures up to this many pixels are saved again and compared; larger ones (which only a header
// can claim within the fuzzer's input sizes) would spend the run in PNG encoding.
constexpr qint64 kMaxComparedPixels = 512 * 512;
// Export bitmaps up to this many pixels are encoded as PNG and JPEG; larger ones (up to the
// bound) are rendered once, which is where their memory goes, but not encoded, for the same
// reason.
constexpr qint64 kMaxEncodedExportPixels = 1024 * 1024;

QString xmlOf(plist_t node)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    const QString text = QString::fromUtf8(xml, qsizetype(length));
    std::free(xml);
    return text;
}

// A saved document as comparable text: each entry of the outer dictionary, with the keyed
// archives inside turned into XML. libplist may lay out the same list differently from one save
// to the next (which equal values it stores once), so two equal saves can differ in their bytes.
QString comparable(const QByteArray& saved)
{
    plist_t raw = nullptr;
    plist_from_bin(saved.constData(), uint32_t(saved.size()), &raw);
    const PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return QStringLiteral("(not a dictionary)");
    QStringList entries;
    for (const auto& [key, item] : PlistNodes::dictItems(root.get())) {
        QString entry = QString::fromUtf8(key) + QStringLiteral(" = ");
        char* bytes = nullptr;
        uint64_t length = 0;
        if (plist_get_node_type(item) == PLIST_DATA)
            plist_get_data_val(item, &bytes, &length);
        plist_t inner = nullptr;
        if (bytes && length > 8 && QByteArray::fromRawData(bytes, 8) == "bplist00")
            plist_from_bin(bytes, uint32_t(length), &inner);
        std::free(bytes);
        entry += inner ? xmlOf(inner) : xmlOf(item);
        plist_free(inner);
        entries.append(entry);
    }
    entries.sort();
    return entries.join(QLatin1Char('\n'));
}

QString describe(const Error& error)
{
    return error.description + QLatin1Char(' ') + error.failureReason;
}

void checkSavedForm(Document& document)
{
    Error error;
    const std::optional<QByteArray> saved = document.dataOfType(Document::typeName, &error);
    fuzz::require(saved.has_value(), "a document that opens can be saved", describe(error));
    Document reopened(&fuzz::idlePool());
    fuzz::require(reopened.readFromData(*saved, Document::typeName, &error),
                  "a saved document opens again", describe(error));
    const std::optional<QByteArray> savedAgain = reopened.dataOfType(Document::typeName, &error);
    fuzz::require(savedAgain.has_value(), "a reopened document can be saved", describe(error));
    // Our writer lays out equal documents in equal bytes; the readable forms only explain a
    // difference (making them for every input made long pen strokes time out).
    if (*saved == *savedAgain)
        return;
    const QString first = comparable(*saved);
    const QString second = comparable(*savedAgain);
    fuzz::require(first == second, "a saved document opens as the document that was saved",
                  first + QStringLiteral("\n--- and after reading ---\n") + second);
}

void checkExports(Document& document)
{
    for (const bool disableAutoScaling : {false, true}) {
        UserDefaults::standard().setValue(keys::disableAutoScaling, disableAutoScaling);
        const auto layout = ExportRenderer::layout(*document.image(), disableAutoScaling);
        if (layout) {
            const qint64 pixels = qint64(layout->pixels.width()) * layout->pixels.height();
            fuzz::require(pixels <= Picture::kMaxPixels, "an export bitmap stays within the bound");
            if (pixels > kMaxEncodedExportPixels) {
                fuzz::require(ExportRenderer::render(*document.image(), document.graphics(), true,
                                                     disableAutoScaling)
                                  .has_value(),
                              "an export bitmap within the bound is rendered");
                continue;
            }
        }
        for (const QString& type : {Export::pngType, Export::jpegType}) {
            Error error;
            const std::optional<QByteArray> data = document.dataOfType(type, &error);
            if (layout)
                fuzz::require(data.has_value(), "an export within the bound is written",
                              type + QLatin1Char(' ') + describe(error));
            else
                fuzz::require(!data && error == Document::saveFailedError(),
                              "an export past the bound fails with the save error", type);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Document document(&fuzz::idlePool());
    Error error;
    if (!document.readFromData(fuzz::bytesOf(data, size), Document::typeName, &error)) {
        fuzz::require(!error.description.isEmpty(), "a file that does not open says why");
        fuzz::require(!document.image() && document.graphics().empty(),
                      "a file that does not open changes nothing", describe(error));
        return 0;
    }
    fuzz::require(document.image() != nullptr, "an opened document has a picture");
    const Picture& picture = document.image()->image();
    fuzz::require(qint64(picture.pixelsWide()) * picture.pixelsHigh() <= Picture::kMaxPixels,
                  "an opened picture stays within the bound");
    checkExports(document);
    // What the document starts on the next turn of the event loop (a text fitting its box, the
    // undo group closing) runs while it is alive, as in the editor; the save that follows is the
    // one a user would make.
    QCoreApplication::processEvents();
    if (qint64(picture.pixelsWide()) * picture.pixelsHigh() <= kMaxComparedPixels)
        checkSavedForm(document);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return fuzz::PlistMutator::mutateInput(data, size, maxSize, seed, 0);
}
