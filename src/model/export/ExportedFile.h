// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace scrivlet {

// What an export output hands on: the exported bytes and the file they were written to.
struct ExportedFile {
    QByteArray data;
    QString filePath;

    bool operator==(const ExportedFile&) const = default;
};

} // namespace scrivlet
