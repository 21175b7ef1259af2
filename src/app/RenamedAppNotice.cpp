// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RenamedAppNotice.h"

#include "app/AppConstants.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivlet {

RenamedAppNotice::RenamedAppNotice(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(app::renamedAppTitle);
    // Closing only hides the notice and does not delete it, so the object stays with whoever
    // created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without auto-fill, the white Window colour set above would not be painted behind the label.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("<b>We're changing our name</b><p>The app you know is now called "
                               "Scrivlet. Your settings, shortcuts and uploads stay as they "
                               "were.</p>"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Got It"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    // Any button closes the notice.
    for (QPushButton* button : findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
}

// Uses integer halves of each size. A 1920×1080 screen and a 401×200 notice give (960−200,
// 540−100) = (760, 440), measured from (0, 0) and not from the screen's position.
QPoint RenamedAppNotice::origin(const QSize& screenSize, const QSize& noticeSize)
{
    return {screenSize.width() / 2 - noticeSize.width() / 2,
            screenSize.height() / 2 - noticeSize.height() / 2};
}

} // namespace scrivlet
