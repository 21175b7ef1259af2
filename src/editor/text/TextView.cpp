// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/text/TextView.h"

namespace scrivlet {

TextView::TextView(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    // With NoFocus a click on the message never moves keyboard focus here.
    setFocusPolicy(Qt::NoFocus);
}

} // namespace scrivlet
