// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/color/ColorPanel.h"

#include <QApplication>
#include <QColorDialog>

namespace scrivlet {

namespace {

// This is cleared by the destroyed handler in shared(), so a later call builds a new panel instead
// of returning a deleted one.
ColorPanel* instance = nullptr;

} // namespace

ColorPanel::ColorPanel()
{
    // The dialog has no parent, so it is not a child of the panel; shared() schedules its deletion
    // when the panel is destroyed.
    m_dialog = new QColorDialog();
    m_dialog->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel);
    m_dialog->setWindowTitle(tr("Colors"));
    m_dialog->setModal(false);
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorPanel::colorChanged);
    // Closing the dialog window ends the session, so the owner hears sessionEnded and commits its
    // changes.
    connect(m_dialog, &QDialog::finished, this, &ColorPanel::endSession);
}

ColorPanel& ColorPanel::shared()
{
    if (instance == nullptr) {
        instance = new ColorPanel();
        // Parented to the application: it goes with it, taking the dialog along.
        instance->setParent(qApp);
        QObject::connect(instance, &QObject::destroyed, [] { instance = nullptr; });
        QObject::connect(instance, &QObject::destroyed, instance->m_dialog.data(),
                         &QObject::deleteLater);
    }
    return *instance;
}

bool ColorPanel::exists()
{
    return instance != nullptr;
}

void ColorPanel::open(QObject* context, Target target, const Color& initial)
{
    // If the same context opens the panel again, its session continues, so all of its changes
    // still make one undo step.
    if (m_context != context)
        endSession();
    m_context = context;
    m_target = std::move(target);
    // The flag makes colorChanged ignore any currentColorChanged signal sent while the panel is
    // set to the initial colour, so opening the panel recolours nothing.
    m_settingInitial = true;
    m_dialog->setCurrentColor(initial.toQt());
    m_settingInitial = false;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ColorPanel::close()
{
    if (m_dialog && m_dialog->isVisible())
        m_dialog->close();
    endSession();
}

bool ColorPanel::isOpen() const
{
    return m_dialog && m_dialog->isVisible();
}

void ColorPanel::endSession()
{
    // The context is kept locally so the signal can still name it after the members are cleared; a
    // receiver that reopens the panel is then not undone by this clearing.
    QPointer<QObject> context = m_context;
    m_context = nullptr;
    m_target = nullptr;
    if (context)
        emit sessionEnded(context);
}

void ColorPanel::colorChanged(const QColor& color)
{
    if (m_settingInitial || !m_target || !m_context)
        return;
    // The dialog's colour may come in another colour spec, such as HSV; it is converted to RGB
    // before its components are read.
    const QColor rgb = color.toRgb();
    m_target(
        Color::rgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF(), ColorSpace::CalibratedRGB));
}

} // namespace scrivlet
