// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

#include <utility>

namespace scrivlet {

// A failure as the user or a caller sees it: which part of the program it comes from (the
// domain), a number that part defines, and, when there is one, a sentence for the user.
struct Error {
    Error() = default;
    Error(QString domain, int code, QString description = QString(),
          QString failureReason = QString())
        : domain(std::move(domain)), code(code), description(std::move(description)),
          failureReason(std::move(failureReason))
    {
    }

    QString domain;
    int code = 0;
    // Empty when the failure has no description of its own.
    QString description;
    // Why it failed, in a second sentence, when the description alone does not say.
    QString failureReason;
    // Further facts a caller may read by name, e.g. which service failed ("serviceName").
    QMap<QString, QString> userInfo;

    bool hasDescription() const { return !description.isEmpty(); }
    bool operator==(const Error&) const = default;
};

} // namespace scrivlet
