// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// The one rule for a link a service hands back (a file's page, the file itself, a short link)
// before it becomes an upload's result: it goes to the clipboard, the recent uploads, the
// notification and the overlay as it is, so it must be a web address (http or https, with a
// host, valid in strict parsing), hold no control character and fit a recent-uploads record.
namespace ServiceLink {

bool isAcceptable(const QString& link);

} // namespace ServiceLink

} // namespace scrivlet
