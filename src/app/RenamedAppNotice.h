// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace scrivlet {

// The one-time notice that the program is changing its name: a titled, closable window whose
// every button closes it.
class RenamedAppNotice final : public QDialog {
    Q_OBJECT
public:
    explicit RenamedAppNotice(QWidget* parent = nullptr);

    // Where the notice goes on a screen of `screenSize`: centred by size alone, the screen's own
    // origin left out, as the notice has always been placed.
    static QPoint origin(const QSize& screenSize, const QSize& noticeSize);
};

} // namespace scrivlet
