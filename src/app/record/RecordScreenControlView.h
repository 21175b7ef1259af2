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

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RecordScreenState m_state = RecordScreenState::Selecting;
    QString m_text;
    QString m_shortcutText;
};

} // namespace scrivlet
