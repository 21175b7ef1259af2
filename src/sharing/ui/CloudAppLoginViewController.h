// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace scrivlet {

// The CloudApp e-mail and password sheet, opened by the Services pane and by an upload that
// finds CloudApp signed out. Sign In is enabled only for a password and an e-mail isValidEmail
// accepts. A sign-in that fails says so in an alert ("Login Failed") and leaves the sheet open for
// another try; one that succeeds ends the sheet (Accepted), as Cancel and Escape do (Rejected).
// The completion runs once, when the sheet ends either way. The password lives only in its
// field and, once CloudApp took it, in the keychain.
class CloudAppLoginViewController final : public QDialog {
    Q_OBJECT
public:
    using Completion = std::function<void()>;

    explicit CloudAppLoginViewController(QWidget* parent = nullptr, Completion completion = {});
    ~CloudAppLoginViewController() override;

    // Opens a sheet on `parent`'s window (application-modal without one), which deletes itself
    // when it ends.
    static CloudAppLoginViewController* present(QWidget* parent, Completion completion);

    // The widely published RFC 5322 address pattern in its lower-case form, over the whole
    // text and case-sensitive: "Ada@example.com" is refused, and so is a domain without a dot.
    static bool isValidEmail(const QString& email);

    QLineEdit* emailTextField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }
    QPushButton* cancelButton() const { return m_cancel; }

    void login();
    void reject() override;

private:
    void updateLoginButton();
    void setWaiting(bool waiting);
    void signInEnded(const std::optional<Error>& error);
    void finish(int result);

    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_cancel = nullptr;
    Completion m_completion;
};

} // namespace scrivlet
