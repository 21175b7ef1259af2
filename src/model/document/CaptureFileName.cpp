// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/CaptureFileName.h"

#include "model/ModelConstants.h"
#include "model/export/SafeFileName.h"
#include "platform/base/core/Log.h"
#include "platform/base/files/PrivateFolder.h"

namespace scrivlet::CaptureFileName {

QString forMoment(const QDateTime& when, const QLocale& locale, const QString& extension)
{
    // " at " is English in every locale; the time is the locale's short form.
    QString name = locale.toString(when.date(), QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" at ") + locale.toString(when.time(), QLocale::ShortFormat);
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    // A locale's formats are outside input too: "/" and control characters become "-".
    return SafeFileName::component(name, extension);
}

std::optional<QString> newPath(const QString& extension, Error* error)
{
    const QString name = forMoment(QDateTime::currentDateTime(), QLocale::system(), extension);
    Error why;
    const auto folder = PrivateFolder::makeUniqueTemporaryFolder(&why);
    if (!folder) {
        Log::warning(logs::category,
                     QStringLiteral("No folder for a new capture: %1").arg(why.description));
        if (error)
            *error = why;
        return std::nullopt;
    }
    return *folder + QLatin1Char('/') + name;
}

} // namespace scrivlet::CaptureFileName
