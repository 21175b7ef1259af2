// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetAlertPresenter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace scrivlet {

void WidgetAlertPresenter::present(QObject* window, const Alert& alert, Answer answer)
{
    // A window that is not a QWidget gives a null parent, and the box is then application-modal.
    auto* parent = qobject_cast<QWidget*>(window);
    // Warning also stands if the style matches none of the cases.
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (alert.style) {
    case AlertStyle::Warning:
        icon = QMessageBox::Warning;
        break;
    case AlertStyle::Informational:
        icon = QMessageBox::Information;
        break;
    case AlertStyle::Critical:
        icon = QMessageBox::Critical;
        break;
    }
    // WA_DeleteOnClose makes the box delete itself once closed, so nothing here holds it.
    auto* box = new QMessageBox(icon, QString(), alert.messageText, QMessageBox::NoButton, parent);
    box->setInformativeText(alert.informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // With no titles given there is one OK button, so buttons is never empty and front() is valid.
    const QStringList titles =
        alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Only the first button accepts; the answer reports a button's index, not its role.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.push_back(box->addButton(titles[i], role));
    }
    box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    if (buttons.size() > 1)
        box->setEscapeButton(buttons.back());
    // Answered once, whether a button was pressed or the box was closed some other way (then it
    // counts as the escape button), also when it goes with its window unanswered: whoever waits
    // for the answer must not wait forever.
    auto answered = std::make_shared<bool>(false);
    // The last index answers any close that is not a click. With a single button that is 0, the
    // OK.
    const int escape = int(buttons.size()) - 1;
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, answer, answered, escape](int) {
                         if (*answered)
                             return;
                         *answered = true;
                         // Example: for Save, Discard and Cancel, a box closed with Escape answers
                         // 2.
                         int index = escape;
                         for (size_t i = 0; i < buttons.size(); ++i) {
                             if (box->clickedButton() == buttons[i])
                                 index = int(i);
                         }
                         if (answer)
                             answer(index);
                     });
    // The shared flag lets this fire only if finished never ran, as when the box is destroyed
    // along with its parent while still open.
    QObject::connect(box, &QObject::destroyed, [answer, answered, escape] {
        if (*answered)
            return;
        *answered = true;
        if (answer)
            answer(escape);
    });
    // The answer arrives later, through one of the two connections.
    box->open();
}

} // namespace scrivlet
