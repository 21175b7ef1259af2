// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/KeyPositions.h"

#include <array>
#include <string_view>

namespace scrivlet {

namespace {

// One row of the position table, pairing a stored virtual key code with the XKB key name of the
// same physical key; both lookups below scan these rows.
struct Position {
    int keyCode;
    // The names are not all four letters long ("UP", "TAB", "KP0"), so comparisons go by the
    // view's own length, not by a fixed width.
    std::string_view xkbName;
};

// The ANSI positions, the function and editing keys and the keypad.
constexpr std::array kPositions{
    Position{0, "AC01"},   Position{1, "AC02"},   Position{2, "AC03"},   Position{3, "AC04"},
    Position{4, "AC06"},   Position{5, "AC05"},   Position{6, "AB01"},   Position{7, "AB02"},
    Position{8, "AB03"},   Position{9, "AB04"},   Position{10, "LSGT"},  Position{11, "AB05"},
    Position{12, "AD01"},  Position{13, "AD02"},  Position{14, "AD03"},  Position{15, "AD04"},
    Position{16, "AD06"},  Position{17, "AD05"},  Position{18, "AE01"},  Position{19, "AE02"},
    Position{20, "AE03"},  Position{21, "AE04"},  Position{22, "AE06"},  Position{23, "AE05"},
    Position{24, "AE12"},  Position{25, "AE09"},  Position{26, "AE07"},  Position{27, "AE11"},
    Position{28, "AE08"},  Position{29, "AE10"},  Position{30, "AD12"},  Position{31, "AD09"},
    Position{32, "AD07"},  Position{33, "AD11"},  Position{34, "AD08"},  Position{35, "AD10"},
    Position{36, "RTRN"},  Position{37, "AC09"},  Position{38, "AC07"},  Position{39, "AC11"},
    Position{40, "AC08"},  Position{41, "AC10"},  Position{42, "BKSL"},  Position{43, "AB08"},
    Position{44, "AB10"},  Position{45, "AB06"},  Position{46, "AB07"},  Position{47, "AB09"},
    Position{48, "TAB"},   Position{49, "SPCE"},  Position{50, "TLDE"},  Position{51, "BKSP"},
    Position{53, "ESC"},   Position{65, "KPDL"},  Position{67, "KPMU"},  Position{69, "KPAD"},
    Position{71, "NMLK"},  Position{75, "KPDV"},  Position{76, "KPEN"},  Position{78, "KPSU"},
    Position{81, "KPEQ"},  Position{82, "KP0"},   Position{83, "KP1"},   Position{84, "KP2"},
    Position{85, "KP3"},   Position{86, "KP4"},   Position{87, "KP5"},   Position{88, "KP6"},
    Position{89, "KP7"},   Position{91, "KP8"},   Position{92, "KP9"},   Position{96, "FK05"},
    Position{97, "FK06"},  Position{98, "FK07"},  Position{99, "FK03"},  Position{100, "FK08"},
    Position{101, "FK09"}, Position{103, "FK11"}, Position{105, "FK13"}, Position{106, "FK16"},
    Position{107, "FK14"}, Position{109, "FK10"}, Position{111, "FK12"}, Position{113, "FK15"},
    Position{114, "INS"},  Position{115, "HOME"}, Position{116, "PGUP"}, Position{117, "DELE"},
    Position{118, "FK04"}, Position{119, "END"},  Position{120, "FK02"}, Position{121, "PGDN"},
    Position{122, "FK01"}, Position{123, "LEFT"}, Position{124, "RGHT"}, Position{125, "DOWN"},
    Position{126, "UP"},   Position{64, "FK17"},  Position{79, "FK18"},  Position{80, "FK19"},
    Position{90, "FK20"},
};

} // namespace

// Linear scan in which the first row with a matching code wins. Example: 23 finds {23, "AE05"} and
// gives "AE05"; 52 or any negative code is in no row and gives nullopt. The returned QByteArray
// holds its own copy of the characters and ends in a terminating zero, so constData() can be
// handed to C calls that expect a string.
std::optional<QByteArray> KeyPositions::xkbName(int keyCode)
{
    for (const Position& p : kPositions) {
        if (p.keyCode == keyCode)
            return QByteArray(p.xkbName.data(), qsizetype(p.xkbName.size()));
    }
    return std::nullopt;
}

std::optional<int> KeyPositions::keyCode(const QByteArray& xkbName)
{
    // The view spans exactly size() bytes, so an argument with extra characters or an embedded
    // zero byte matches no row.
    const std::string_view name(xkbName.constData(), size_t(xkbName.size()));
    for (const Position& p : kPositions) {
        // Equal length and equal characters are both required: "AE0" does not match "AE05".
        if (p.xkbName == name)
            return p.keyCode;
    }
    return std::nullopt;
}

} // namespace scrivlet
