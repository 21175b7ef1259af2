// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Observed keys of every mark.
inline const QString handles = QStringLiteral("handles");
inline const QString didGetCreated = QStringLiteral("didGetCreated");
inline const QString drawingContents = QStringLiteral("drawingContents");
inline const QString drawingBounds = QStringLiteral("drawingBounds");
inline const QString keysForValuesToObserveForUndo =
    QStringLiteral("keysForValuesToObserveForUndo");

} // namespace scrivlet::keys

namespace scrivlet::logs {
inline const QString category = QStringLiteral("scrivlet.model");
inline QString dealloc(const QString& description)
{
    return QStringLiteral("dealloc: ") + description;
}
} // namespace scrivlet::logs
