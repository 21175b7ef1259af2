// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/GeneralPreferencesViewController.h"

#include "app/AppConstants.h"
#include "app/LaunchAtLogin.h"
#include "app/mode/ApplicationType.h"
#include "model/ModelConstants.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/desktop/LoginItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Booleans are written as the integers 1 or 0, which boolValue reads back.
qint64 stored(bool on)
{
    return on ? 1 : 0;
}

} // namespace

// m_launchAtLoginSetting is built from *m_loginItem, so m_loginItem must be declared, and
// therefore initialised, before it; swapping their order in the header would dereference an empty
// pointer.
GeneralPreferencesViewController::GeneralPreferencesViewController(
    UserDefaults& defaults, std::unique_ptr<LoginItem> loginItem, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_loginItem(std::move(loginItem)),
      m_launchAtLoginSetting(std::make_unique<LaunchAtLogin>(defaults, *m_loginItem))
{
    setObjectName(QStringLiteral("GeneralPreferencesViewController"));
    m_appMode = new QComboBox(this);
    m_appMode->setObjectName(QStringLiteral("showIconInPopUpButton"));
    // Each item carries its ApplicationType as data, so the stored value maps to an item by value,
    // not by its position in the list.
    m_appMode->addItem(QStringLiteral("Dock and menu bar"), int(ApplicationType::DockAndMenuBar));
    m_appMode->addItem(QStringLiteral("Only in dock"), int(ApplicationType::Dock));
    m_appMode->addItem(QStringLiteral("Only in menu bar"), int(ApplicationType::MenuBar));
    // findData gives -1 when the stored value matches no item, and setCurrentIndex(-1) then leaves
    // the combo box blank.
    m_appMode->setCurrentIndex(
        m_appMode->findData(int(m_defaults.integerValue(app::keys::applicationType))));
    m_restartLabel =
        new QLabel(QStringLiteral("Scrivlet leaves the taskbar when it starts again."), this);
    m_restartLabel->setObjectName(QStringLiteral("rebootRequiredLabel"));
    // Hidden until changeApplicationType sees a move into tray-only mode.
    m_restartLabel->setHidden(true);

    // Made without a parent; the vertical layout below takes it with addLayout.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Show Scrivlet in:"), m_appMode);
    form->addRow(QString(), m_restartLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);

    m_launchAtLogin = new QCheckBox(QStringLiteral("Start Scrivlet when you log in"), this);
    // Reflects what LaunchAtLogin reports, not a stored default.
    m_launchAtLogin->setChecked(m_launchAtLoginSetting->isOn());
    layout->addWidget(m_launchAtLogin);
    m_showWelcome = new QCheckBox(QStringLiteral("Show the welcome window at launch"), this);
    // The stored key means "hidden", so the box shows its inverse: a stored 1 leaves the box
    // unchecked.
    m_showWelcome->setChecked(!m_defaults.boolValue(app::keys::userWantsOnboardingHidden));
    layout->addWidget(m_showWelcome);
    // addSettingBox appends to layout(), the vertical layout made above, so these calls must come
    // after it; their order is the order on screen.
    m_closeWindow = addSettingBox(QStringLiteral("Close the window after uploading"),
                                  app::keys::closeWindowAfterUpload);
    m_multipleWindows = addSettingBox(QStringLiteral("Open each capture in a window of its own"),
                                      app::keys::multipleWindows);
    m_invertArrow =
        addSettingBox(QStringLiteral("Draw arrows with the head at the start"), keys::invertArrow);
    m_disableScaling = addSettingBox(QStringLiteral("Keep the full pixel size of Retina captures"),
                                     app::keys::disableAutoScaling);
    layout->addStretch();

    // activated fires only on a user's choice, not on the setCurrentIndex above, so building the
    // pane never writes the setting.
    connect(m_appMode, &QComboBox::activated, this,
            [this](int index) { changeApplicationType(index); });
    // clicked, not toggled, so the setChecked that toggleLaunchOnLogin makes after a failure does
    // not call it again.
    connect(m_launchAtLogin, &QCheckBox::clicked, this,
            [this](bool on) { toggleLaunchOnLogin(on); });
    connect(m_showWelcome, &QCheckBox::clicked, this,
            [this](bool on) { toggleShowWelcomeScreenAtLaunch(on); });
}

GeneralPreferencesViewController::~GeneralPreferencesViewController() = default;

QCheckBox* GeneralPreferencesViewController::addSettingBox(const QString& title, const QString& key)
{
    auto* box = new QCheckBox(title, this);
    box->setChecked(m_defaults.boolValue(key));
    // The key is captured by value, so each box writes its own setting for as long as the pane
    // lives.
    connect(box, &QCheckBox::clicked, this,
            [this, key](bool on) { m_defaults.setValue(key, stored(on)); });
    layout()->addWidget(box);
    return box;
}

QIcon GeneralPreferencesViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("preferences-system"));
}

void GeneralPreferencesViewController::changeApplicationType(int index)
{
    // The item data is the ApplicationType value stored for that entry.
    const qint64 chosen = m_appMode->itemData(index).toInt();
    // Read before the write below; reversing the two lines would always compare the choice with
    // itself.
    const qint64 before = m_defaults.integerValue(app::keys::applicationType);
    const auto menuBar = qint64(ApplicationType::MenuBar);
    // Example: before Dock, chosen MenuBar shows the label; before MenuBar, chosen MenuBar hides
    // it; choosing Dock or both hides it again.
    m_restartLabel->setVisible(chosen == menuBar && before != menuBar);
    m_defaults.setValue(app::keys::applicationType, chosen);
}

void GeneralPreferencesViewController::toggleLaunchOnLogin(bool on)
{
    // An empty optional means the change took effect and the box is already right.
    const std::optional<Error> error = m_launchAtLoginSetting->setOn(on);
    if (!error)
        return;
    // The box says what the desktop will do, not what was asked.
    m_launchAtLogin->setChecked(m_launchAtLoginSetting->isOn());
    // Without a shared presenter the error is dropped, but the box has still been reset.
    if (AlertPresenter* alerts = AlertPresenter::shared()) {
        Alert alert;
        alert.messageText = QStringLiteral("Scrivlet could not change starting at login.");
        alert.informativeText = error->description;
        alert.buttons = {QStringLiteral("OK")};
        // The only button is OK, so the completion has nothing to do.
        alerts->present(window(), alert, [](int) {});
    }
}

void GeneralPreferencesViewController::toggleShowWelcomeScreenAtLaunch(bool on)
{
    // Stored inverted, as when the box is first set: checking the box stores 0.
    m_defaults.setValue(app::keys::userWantsOnboardingHidden, stored(!on));
}

} // namespace scrivlet
