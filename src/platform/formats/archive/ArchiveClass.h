// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace scrivlet {

// The class an archived object is recorded under: its name and the names of its superclasses,
// nearest first, ending with "NSObject". Readers of the format look the object up by name and may
// fall back on a superclass they know, so the chain must be the real one.
struct ArchiveClass {
    QString name;
    QStringList superclasses;

    // The "$classes" list: the class itself, then its superclasses.
    QStringList chain() const { return QStringList{name} + superclasses; }
};

} // namespace scrivlet
