// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchAtLogin.h"

#include "app/AppConstants.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/LoginItem.h"

namespace scrivlet {

LaunchAtLogin::LaunchAtLogin(UserDefaults& defaults, LoginItem& loginItem)
    : m_defaults(defaults), m_loginItem(loginItem)
{
}

bool LaunchAtLogin::isOn() const
{
    // This is read from the login item itself, not from the stored setting.
    return m_loginItem.isEnabled();
}

std::optional<Error> LaunchAtLogin::setOn(bool on)
{
    // The choice is stored before it is carried out. If carrying it out fails, the setting is
    // rewritten from the login item's real state, so a failed "on" leaves 0 when nothing was
    // enabled.
    m_defaults.setValue(app::keys::launchOnLogin, qint64(on ? 1 : 0));
    auto error = m_loginItem.setEnabled(on);
    if (error) {
        Log::error(app::log::category, app::log::launchAtLoginFailed);
        m_defaults.setValue(app::keys::launchOnLogin, qint64(m_loginItem.isEnabled() ? 1 : 0));
    }
    return error;
}

} // namespace scrivlet
