// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The names of new capture files: "<date> at <time>.<extension>", e.g.
// "2026-12-13 at 8.45 PM.png", each in a private folder of its own.
namespace scrivlet::CaptureFileName {

// The file name, for a given moment and locale.
QString forMoment(const QDateTime& when, const QLocale& locale, const QString& extension);

// A path for a new capture named for now. The file is not created. nullopt with the reason when
// the folder cannot be made.
std::optional<QString> newPath(const QString& extension, Error* error = nullptr);

} // namespace scrivlet::CaptureFileName
