// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QString>

// Fixed texts of the document model: settings keys, observed keys, log texts.
namespace scrivlet::keys {

// Settings read when a mark is created (registered by Graphic::registerDefaults).
inline const QString color = QStringLiteral("color");
inline const QString size = QStringLiteral("size");
inline const QString hasShadow = QStringLiteral("hasShadow");
inline const QString hasOutline = QStringLiteral("hasOutline");
inline const QString isBold = QStringLiteral("isBold");
inline const QString fontSize = QStringLiteral("fontSize");
inline const QString fontName = QStringLiteral("fontName");
inline const QString invertArrow = QStringLiteral("kInvertArrowKey");
// Shared with the export and the upload links: keep full pixel sizes instead of points.
inline const QString disableAutoScaling = QStringLiteral("kDisableAutoScalingKey");

// Observed keys of every mark.
inline const QString handles = QStringLiteral("handles");
inline const QString didGetCreated = QStringLiteral("didGetCreated");
inline const QString drawingContents = QStringLiteral("drawingContents");
inline const QString drawingBounds = QStringLiteral("drawingBounds");
inline const QString keysForValuesToObserveForUndo =
    QStringLiteral("keysForValuesToObserveForUndo");
// The recorded points of a pen stroke.
inline const QString points = QStringLiteral("points");
// The arrow's tip is at handle 1 (stored with the arrow).
inline const QString isInverted = QStringLiteral("isInverted");
// Text marks.
inline const QString isItalic = QStringLiteral("isItalic");
inline const QString isUnderlined = QStringLiteral("isUnderlined");
inline const QString textContainerWidth = QStringLiteral("textContainerWidth");
inline const QString hasUserSpecifiedWidth = QStringLiteral("hasUserSpecifiedWidth");
inline const QString contents = QStringLiteral("contents");

// The saved document: the outer dictionary and the archived keys of its export settings and
// picture.
inline const QString graphics = QStringLiteral("graphics");
inline const QString exportSettings = QStringLiteral("export");
inline const QString image = QStringLiteral("image");
inline const QString inputType = QStringLiteral("inputType");
inline const QString version = QStringLiteral("version");
inline const QString exportFilename = QStringLiteral("kExportFilenameKey");
inline const QString exportFileType = QStringLiteral("kExportFileTypeKey");
inline const QString videoExportFileType = QStringLiteral("kVideoExportFileTypeKey");

} // namespace scrivlet::keys

namespace scrivlet::colors {
// The outline of the rubber band and of selected marks.
inline Color selectionBlue(double alpha = 1)
{
    return Color::device255(25, 128, 239, alpha);
}
} // namespace scrivlet::colors

// Undo action names of the document's own operations.
namespace scrivlet::undoNames {
inline const QString crop = QStringLiteral("Crop");
} // namespace scrivlet::undoNames

namespace scrivlet::logs {
inline const QString category = QStringLiteral("scrivlet.model");
inline QString dealloc(const QString& description)
{
    return QStringLiteral("dealloc: ") + description;
}
} // namespace scrivlet::logs
