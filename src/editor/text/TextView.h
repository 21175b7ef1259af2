// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextEdit>

namespace scrivlet {

// A text that shows a message and never takes the keyboard: the overlay's secondary message.
class TextView : public QTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
};

} // namespace scrivlet
