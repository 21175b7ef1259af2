// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/clients/OrveltClient.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QStackedWidget;
class QWidget;

namespace scrivlet {

class SignInPage;

// The window of one sign-in to the maker's service: the service's sign-in page, or a "no
// Internet" view while the machine is offline. The page hands the access token over in its title
// ("…token:<token>"), and the profile in its local storage, which is read by script once the
// token is there.
//
// Only a page of the service may sign the user in: a title counts only from the main frame while
// it shows an https page on the configured start-page or sign-in host, so a page reached by a
// link, or a frame inside the service's page, cannot hand over a token of its choosing. A token
// without an e-mail is a failed sign-in: it could not be kept under the account's name. Success
// is reported once per window; the token is never logged and never shown in the window title.
//
// It reports (token and profile, or an error) to its completion: a title whose token is empty
// reports "OrveltLogin" 66; closing the window before a token was found reports "OrveltLogin" 4.
class OrveltLoginWindowController final : public QObject {
public:
    using Completion = OrveltClient::LoginCompletion;

    // Shows a window around `page` (nullptr: the page could not be made, `pageError` says why,
    // and the window says so instead).
    OrveltLoginWindowController(Completion completion, std::unique_ptr<SignInPage> page,
                                const QString& pageError = QString());
    ~OrveltLoginWindowController() override;

    // Lets OrveltClient open this window, with a page of the sign-in page module.
    static void install();

    QWidget* window() const { return m_window.get(); }
    bool hasFoundToken() const { return m_hasFoundToken; }
    bool isShowingNoInternetView() const;

    // The page a sign-in starts on: "/login?oauth" after a sign-in on this machine, else
    // "/create?oauth".
    static QUrl initialURL();
    void loadURL(const QUrl& url);
    // A script's value as text; none for an empty or missing one.
    static std::optional<QString> parseJavascriptResult(const QVariant& value);
    // Whether a title from a page at `url` may sign the user in.
    static bool isServicePage(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State {
        // Waiting for a title with a token.
        Waiting,
        // A token came; the profile is being read.
        ReadingProfile,
        // Reported a sign-in; nothing more is read.
        SignedIn,
    };

    void buildWindow(const QString& pageError);
    void reachabilityChanged(bool offline);
    void titleChanged(const QString& title);
    void readProfile(const QString& token);
    void profileRead(const OrveltClient::Login& login);
    void pageLoaded();
    void growTo(double width, double height);
    void windowWillClose();
    void releasePage();
    void report(const OrveltClient::Login& login);

    Completion m_completion;
    std::unique_ptr<SignInPage> m_page;
    std::unique_ptr<QWidget> m_window;
    QPointer<QWidget> m_pageView;
    QPointer<QWidget> m_noInternetView;
    QStackedWidget* m_stack = nullptr;
    State m_state = State::Waiting;
    bool m_hasFoundToken = false;
    bool m_closed = false;
};

} // namespace scrivlet
