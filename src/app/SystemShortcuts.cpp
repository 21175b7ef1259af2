// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemShortcuts.h"

#include "app/ShortcutSettings.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/SettingsShortcutSource.h"
#include "platform/services/hotkeys/GlobalShortcutBackend.h"

#include <QPointer>

namespace scrivlet {

SystemShortcuts::SystemShortcuts(UserDefaults& defaults, ResponderChain& chain,
                                 std::unique_ptr<GlobalShortcutBackend> backend)
    : m_chain(chain),
      m_hotKeys(std::make_unique<SettingsShortcutSource>(defaults), std::move(backend))
{
}

void SystemShortcuts::setupKeyboardShortcuts(QObject* sender)
{
    // A `QPointer` becomes null when the sender is destroyed. A later press then dispatches with a
    // null sender rather than a dangling one.
    const QPointer<QObject> guardedSender(sender);
    for (const ShortcutSetting& setting : ShortcutSettings::systemWide()) {
        m_hotKeys.bind(setting.defaultsKey, setting.title,
                       [this, action = setting.action, guardedSender] {
                           m_chain.dispatchAction(action, guardedSender.data());
                       });
    }
}

} // namespace scrivlet
