// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace scrivlet {

class ExportAction;

// One row of the Actions pane: the action's picture and title, and the box that puts it in the
// editor's toolbar. The box carries the action's type as its tag.
class ActionTableCellView final : public QWidget {
    Q_OBJECT
public:
    explicit ActionTableCellView(const ExportAction& action, QWidget* parent = nullptr);

    QLabel* imageView() const { return m_image; }
    QLabel* textField() const { return m_text; }
    QCheckBox* toggleButton() const { return m_toggle; }
    int tag() const { return m_tag; }

private:
    QLabel* m_image = nullptr;
    QLabel* m_text = nullptr;
    QCheckBox* m_toggle = nullptr;
    int m_tag = -1;
};

} // namespace scrivlet
