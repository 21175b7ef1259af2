// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/PreferencesPane.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace scrivlet {

class LaunchAtLogin;
class LoginItem;
class UserDefaults;

// The General pane: where the program shows itself (taskbar, tray or both), starting at login,
// the welcome window, closing the window after an upload, several editor windows, inverted arrows
// and auto-scaling. Each box stores 1 or 0. The pane reads the settings when it is made; changes
// made elsewhere while it is open do not show in it.
//
// Moving into the tray only takes effect at the next launch, which the restart label says.
class GeneralPreferencesViewController final : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    GeneralPreferencesViewController(UserDefaults& defaults, std::unique_ptr<LoginItem> loginItem,
                                     QWidget* parent = nullptr);
    ~GeneralPreferencesViewController() override;

    QString identifier() const override { return QStringLiteral("GeneralPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return QStringLiteral("General"); }
    QWidget* view() override { return this; }

    // The actions of the controls.
    void changeApplicationType(int index);
    void toggleLaunchOnLogin(bool on);
    void toggleShowWelcomeScreenAtLaunch(bool on);

    QComboBox* showIconInPopUpButton() const { return m_appMode; }
    QLabel* rebootRequiredLabel() const { return m_restartLabel; }
    QCheckBox* launchAtLoginButton() const { return m_launchAtLogin; }
    QCheckBox* showWelcomeScreenAtLaunchButton() const { return m_showWelcome; }
    QCheckBox* closeWindowButton() const { return m_closeWindow; }
    QCheckBox* multipleWindowsButton() const { return m_multipleWindows; }
    QCheckBox* invertArrowButton() const { return m_invertArrow; }
    QCheckBox* disableScalingButton() const { return m_disableScaling; }

private:
    QCheckBox* addSettingBox(const QString& title, const QString& key);

    UserDefaults& m_defaults;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<LaunchAtLogin> m_launchAtLoginSetting;
    QComboBox* m_appMode = nullptr;
    QLabel* m_restartLabel = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    QCheckBox* m_showWelcome = nullptr;
    QCheckBox* m_closeWindow = nullptr;
    QCheckBox* m_multipleWindows = nullptr;
    QCheckBox* m_invertArrow = nullptr;
    QCheckBox* m_disableScaling = nullptr;
};

} // namespace scrivlet
