// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/ActionTableCellView.h"

#include "sharing/ui/ExportAction.h"
#include "sharing/ui/NamedImage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace scrivlet {

namespace {

// Side in pixels of the square pixmap the action's icon is rendered to.
constexpr int kPictureSide = 16;

} // namespace

// The cell reads the action once; later changes to the action show only when the pane rebuilds its
// rows. The tag is the action's type as an int, which toggleInToolbar matches against.
ActionTableCellView::ActionTableCellView(const ExportAction& action, QWidget* parent)
    : QWidget(parent), m_tag(int(action.exportActionType()))
{
    m_image = new QLabel(this);
    m_image->setPixmap(
        NamedImage::icon(action.menuItemImageName()).pixmap(QSize(kPictureSide, kPictureSide)));
    m_text = new QLabel(action.title(), this);
    m_toggle = new QCheckBox(QStringLiteral("In toolbar"), this);
    // Checked from the stored toolbar flag even when the box is disabled below, so a disabled box
    // still shows the current state.
    m_toggle->setChecked(action.showInToolbar());
    // An action this desktop shares only as a link never gets a toolbar item.
    m_toggle->setEnabled(action.offersFile());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_image);
    // Stretch factor 1 gives the title all spare width, pushing the checkbox to the right edge.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_toggle);
}

} // namespace scrivlet
