// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

class QScreen;

namespace scrivlet {

class RecordScreenDelegate;
class RecordScreenView;

// A borderless window over the whole of one screen, above everything else, holding that
// screen's selection view.
class RecordScreenWindow : public QWidget {
    Q_OBJECT
public:
    // `frozen`: the screen's picture, shown while selecting where no compositor makes the
    // window see-through; null where one does.
    RecordScreenWindow(QScreen* screen, RecordScreenDelegate* delegate, QImage frozen);
    ~RecordScreenWindow() override;

    RecordScreenView* view() const { return m_view; }

private:
    RecordScreenView* m_view;
};

} // namespace scrivlet
