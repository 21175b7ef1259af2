// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/NotificationCenter.h"
#include "platform/base/core/Observable.h"
#include "platform/framework/ui/PreferencesPane.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace scrivlet {

struct ClientClass;

// The Services pane: which upload service to use, signing in to it and out of it, and the kind of
// link an upload hands out. It always shows the service stored in "kUploadServiceTypeKey" and
// refreshes on every sign-in and sign-out a client announces. A stored value it does not know (an
// old or a foreign one) shows as no service.
//
// The pop-up lists no entry for the maker's own service (type 3): that one is chosen elsewhere,
// and the pane still shows it once stored.
//
// Main thread only.
class ServicePreferencesViewController final : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    explicit ServicePreferencesViewController(QWidget* parent = nullptr);
    ~ServicePreferencesViewController() override;

    QString identifier() const override { return QStringLiteral("ServicesPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return QStringLiteral("Services"); }
    QWidget* view() override { return this; }

    // The service the pane shows: -1 before the first update.
    qint64 serviceType() const { return m_serviceType; }
    void setServiceType(qint64 serviceType);
    // Shows the view for the service type in the box.
    void updateUI();

    // The actions of the pane's controls.
    void serviceTypeChanged(int index);
    void changeLinkType(int index);
    void signIn();
    void signOut();

    // The service stored after signing out of `serviceType`: another signed-in service, in the
    // order each service prefers, or none.
    static qint64 fallbackAfterSignOut(qint64 serviceType,
                                       const std::function<bool(qint64)>& linked);

    QComboBox* uploadServicePopUpButton() const { return m_servicePopUp; }
    QStackedWidget* box() const { return m_box; }
    QWidget* noServiceView() const { return m_noServiceView; }
    QWidget* signedOutView() const { return m_signedOutView; }
    QWidget* signedInView() const { return m_signedInView; }
    QLabel* signedOutImageView() const { return m_signedOutImage; }
    QPushButton* signInButton() const { return m_signInButton; }
    QLabel* signedInImageView() const { return m_signedInImage; }
    QLabel* accountLabel() const { return m_accountLabel; }
    QLabel* shareLinkLabel() const { return m_shareLinkLabel; }
    QComboBox* linkTypePopUpButton() const { return m_linkTypePopUp; }
    QPushButton* signOutButton() const { return m_signOutButton; }

private:
    QWidget* configuredForService(qint64 serviceType);
    void showViewInBox(QWidget* view);
    void setLinkTypeButtonHidden(bool hidden);
    void setSigningIn(bool signingIn);
    void buildSignedOutView();
    void buildSignedInView();

    qint64 m_serviceType = -1;
    // The pane's own sign-in runs (its button waits for it).
    bool m_signingIn = false;
    QComboBox* m_servicePopUp = nullptr;
    QStackedWidget* m_box = nullptr;
    QWidget* m_noServiceView = nullptr;
    QWidget* m_signedOutView = nullptr;
    QWidget* m_signedInView = nullptr;
    QLabel* m_signedOutImage = nullptr;
    QPushButton* m_signInButton = nullptr;
    QLabel* m_signedInImage = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_shareLinkLabel = nullptr;
    QComboBox* m_linkTypePopUp = nullptr;
    QPushButton* m_signOutButton = nullptr;
    Observation m_serviceObservation;
    NotificationCenter::Token m_signedIn;
    NotificationCenter::Token m_signedOut;
};

} // namespace scrivlet
