// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"
#include "platform/base/async/Signal.h"

#include <QByteArray>
#include <QString>

class QObject;

namespace scrivlet {

struct DocumentUsage;

// What export settings ask of the document they belong to. The document implements it; the
// export layer sees nothing else of the document, so the two folders do not include each other.
class ExportSource {
public:
    virtual ~ExportSource() = default;

    virtual DocumentType documentType() const = 0;
    // The export data of `type`, once, when subscribed.
    virtual Signal<QByteArray> dataSignalOfType(const QString& type) = 0;
    // The export settings changed: the document counts it as a change of its own.
    virtual void exportSettingsChanged() = 0;
    // The window that sheets and alerts about the export belong to; null when there is none.
    virtual QObject* exportWindow() = 0;
    // A file was saved from the export: the document keeps a draft of itself.
    virtual void autosave() = 0;
    // What the document's usage announcements carry (see Export::outputSavedNotification).
    virtual DocumentUsage usageSummary() const = 0;
};

} // namespace scrivlet
