// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/record/RecordScreenState.h"

#include <QWidget>

namespace scrivlet {

// The small control beside the selection: a record circle or stop square, "RECORD", "STOP" or
// "DONE", and the recording shortcut. A click on it is the view's to answer.
class RecordScreenControlView : public QWidget {
    Q_OBJECT
public:
    explicit RecordScreenControlView(QWidget* parent);
    ~RecordScreenControlView() override;

    void setState(RecordScreenState state);
    RecordScreenState state() const { return m_state; }
    QString text() const { return m_text; }
    QString shortcutText() const { return m_shortcutText; }

    // Where the shortcut is drawn, in which font and as what: the room right of the word, with
    // the font made smaller when a long shortcut (Ctrl+Shift+8 rather than three symbols) needs
    // it, and the front of the text elided when even the smallest is too wide.
    struct ShortcutLayout {
        QRectF rect;
        QFont font;
        QString text;
    };
    ShortcutLayout shortcutLayout() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont textFont() const;

    RecordScreenState m_state = RecordScreenState::Selecting;
    QString m_text;
    QString m_shortcutText;
};

} // namespace scrivlet
