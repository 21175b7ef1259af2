// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace scrivlet {

// The emoji the picker offers, in the order of the Unicode emoji test list (the order keyboards
// and palettes use), grouped by category.
//
// The list is Unicode's emoji-test.txt as Debian ships it (package unicode-data), built into the
// program. Only fully-qualified emoji are offered, and not the "Component" group (bare tone and
// hair modifiers, which are no emoji of their own). An entry may be several code points (a flag,
// a family); it is kept as one string.
//
// Skin tones are no entries of their own, so the grid holds one of each figure: a figure that
// comes in the five skin tones carries them as its variants. A figure of several people keeps
// only the variants in which all of them have the same tone, the five a tone choice offers.
class EmojiCatalog {
public:
    // The five skin tones, light to dark, in the order of the variants.
    static constexpr int skinToneCount = 5;

    struct Entry {
        QString emoji;
        QString name;
        int group = 0;
        // The figure in each skin tone, light to dark; empty when it comes in none.
        QStringList variants;
    };

    // Parses the text of an emoji test list; lines it does not understand are skipped.
    static EmojiCatalog parse(const QString& text);
    // The list built into the program (parsed once).
    static const EmojiCatalog& builtIn();

    const std::vector<Entry>& entries() const { return m_entries; }
    const QStringList& groups() const { return m_groups; }
    bool isEmpty() const { return m_entries.empty(); }

private:
    std::vector<Entry> m_entries;
    QStringList m_groups;
};

} // namespace scrivlet
