// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/ShortcutsPreferencesViewController.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/preferences/ShortcutRecorder.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Finds the first setting with this key and adds a colon for the form label; an unknown key gives
// an empty label, and the row is still added.
QString titleOf(const QString& defaultsKey)
{
    for (const ShortcutSetting& setting : ShortcutSettings::all()) {
        if (setting.defaultsKey == defaultsKey)
            return setting.title + QLatin1Char(':');
    }
    return QString();
}

} // namespace

ShortcutsPreferencesViewController::ShortcutsPreferencesViewController(UserDefaults& defaults,
                                                                       const KeyboardLayout& layout,
                                                                       QWidget* parent)
    : QWidget(parent), m_defaults(defaults)
{
    setObjectName(QStringLiteral("ShortcutsPreferencesViewController"));
    // Made without a parent; the vertical layout below takes it with addLayout.
    auto* form = new QFormLayout;
    // Captures by reference; it is used only inside the constructor. Each recorder is named after
    // its settings key.
    auto add = [&](const QString& key) {
        auto* recorder = new ShortcutRecorder(defaults, key, layout, this);
        recorder->setObjectName(key);
        form->addRow(titleOf(key), recorder);
        return recorder;
    };
    // The order of these calls is the order of the rows.
    m_crosshair = add(app::keys::crosshairSnapshotShortcut);
    m_window = add(app::keys::windowSnapshotShortcut);
    m_clipboard = add(app::keys::imageFromClipboardShortcut);
    m_bringToFront = add(app::keys::bringToFrontShortcut);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_reset);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(buttons);
    box->addStretch();
    connect(m_reset, &QPushButton::clicked, this, [this] { resetShortcuts(); });
}

ShortcutsPreferencesViewController::~ShortcutsPreferencesViewController() = default;

QIcon ShortcutsPreferencesViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("preferences-desktop-keyboard-shortcuts"));
}

void ShortcutsPreferencesViewController::resetShortcuts()
{
    // Removes the same four keys the recorders show; each recorder observes its key and refreshes.
    // The recording shortcut's key is not touched.
    for (const QString& key :
         {app::keys::crosshairSnapshotShortcut, app::keys::windowSnapshotShortcut,
          app::keys::bringToFrontShortcut, app::keys::imageFromClipboardShortcut})
        m_defaults.remove(key);
}

} // namespace scrivlet
