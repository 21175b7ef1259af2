// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace scrivlet {

// The links an upload hands out, formed from what the service reported. Pure functions.
namespace LinkForms {

// The scale in general notation with at most 16 significant digits: 2 → "2", 1.5 → "1.5".
QString scaleText(double scale);

// The link without any "?dl=0" (Dropbox's "show the page" switch).
QString withoutDl0(const QString& link);

// Every "://<webHost>" turned into "://<directHost>": Dropbox's link to the file itself.
QString directContentLink(const QString& link, const QString& webHost, const QString& directHost);

// A Scrivlet share page for the file behind `fileLink`: "<base>/?<form>=A/B/" at scale 1, else
// "<base>/?<form>=A/B&s=<scale>", where A and B are the last two path segments of the link. The
// segments are percent-encoded anew, so a name with spaces, "&" or "#" stays one valid value.
// nullopt when the link has fewer than two path segments or the base is empty.
std::optional<QString> sharePageLink(const QString& base, QChar form, const QString& fileLink,
                                     double scale);

} // namespace LinkForms

} // namespace scrivlet
