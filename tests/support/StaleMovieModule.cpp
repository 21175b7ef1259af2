// SPDX-License-Identifier: GPL-3.0-or-later
// A movie module built against another version of the interface, as an older installed copy
// would be: the loader must refuse it before calling anything in it.
#include "platform/formats/media/MovieSource.h"

namespace {

scrivlet::MediaResult<std::unique_ptr<scrivlet::MovieSource>> refuse(const QString&)
{
    return scrivlet::MediaResult<std::unique_ptr<scrivlet::MovieSource>>::failure(
        QStringLiteral("the stale module was asked to open a movie"));
}

} // namespace

extern "C" Q_DECL_EXPORT const scrivlet::MovieModuleEntry* scrivlet_movie_module()
{
    static const scrivlet::MovieModuleEntry entry{scrivlet::MovieModuleEntry::kVersion + 1,
                                                  &refuse};
    return &entry;
}
