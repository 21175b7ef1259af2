// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// Export names come from the user (the rename popover turns every ":" into "/") and from saved
// documents, which may come from anywhere. Wherever a path is built from one, the name must stay
// one file name inside the folder it is written to: "../../x" must not climb out, "a/b" must not
// open a folder, and "." must not name the folder itself. The stored name is never changed; only
// the component made from it is.
//
// The component: every "/", control character (NUL, newline, escape, DEL and the other C0 and
// C1 codes, which would split or colour a terminal's listing) and bidirectional control (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, which reorder how the name reads and so can
// hide its real extension) becomes "-"; a name that is empty or made of dots only becomes
// "Untitled"; the name is cut (at a character boundary) so that the whole component, extension
// included, is at most 255 bytes in UTF-8, the limit of Linux file systems.
class SafeFileName {
public:
    static constexpr qsizetype kMaxBytes = 255;
    static inline const QString standIn = QStringLiteral("Untitled");

    // `name` and, unless it is empty, "." and `extension`, as one safe file-name component.
    static QString component(const QString& name, const QString& extension = QString());

    // `folder` followed by component(name, extension); nullopt if, against every rule above,
    // the result would not be a direct child of `folder`.
    static std::optional<QString> pathInFolder(const QString& folder, const QString& name,
                                               const QString& extension);
};

} // namespace scrivlet
