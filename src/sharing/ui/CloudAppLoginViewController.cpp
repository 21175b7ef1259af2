// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/CloudAppLoginViewController.h"

#include "platform/base/core/Log.h"
#include "platform/framework/ui/Alert.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/CloudAppClient.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// These are the button's title at rest and while a sign-in runs; setWaiting swaps them.
const QString kSignIn = QStringLiteral("Sign in");
const QString kSigningIn = QStringLiteral("Signing in\u2026");

// This alert is shown for any error the sign-in reports, so its text does not depend on what
// actually failed.
Alert loginFailedAlert()
{
    Alert alert;
    alert.messageText = QStringLiteral("Login Failed");
    alert.informativeText = QStringLiteral("The email or password you entered is incorrect.");
    alert.style = AlertStyle::Informational;
    alert.buttons = {QStringLiteral("OK")};
    return alert;
}

} // namespace

// Sign In starts disabled, and the two textChanged connections enable it once both fields qualify.
// Cancel goes through reject, so it ends the sheet and runs the completion just as Escape does.
CloudAppLoginViewController::CloudAppLoginViewController(QWidget* parent, Completion completion)
    : QDialog(parent), m_completion(std::move(completion))
{
    setObjectName(QStringLiteral("CloudAppLoginViewController"));
    setWindowTitle(QStringLiteral("Sign in to CloudApp"));
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("emailTextField"));
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_login = new QPushButton(kSignIn, this);
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_login->setDefault(true);
    m_login->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Email:"), m_email);
    fields->addRow(QStringLiteral("Password:"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_login);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    connect(m_email, &QLineEdit::textChanged, this, [this] { updateLoginButton(); });
    connect(m_password, &QLineEdit::textChanged, this, [this] { updateLoginButton(); });
    connect(m_login, &QPushButton::clicked, this, [this] { login(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CloudAppLoginViewController::~CloudAppLoginViewController()
{
    Log::debug(sharing::logCategory, QStringLiteral("dealloc: CloudAppLoginViewController"));
}

// The sheet attaches to the parent's top-level window, not to the widget itself. open() returns at
// once, so the caller learns the outcome only through the completion; the returned pointer is gone
// once the sheet ends.
CloudAppLoginViewController* CloudAppLoginViewController::present(QWidget* parent,
                                                                  Completion completion)
{
    auto* sheet =
        new CloudAppLoginViewController(parent ? parent->window() : nullptr, std::move(completion));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    return sheet;
}

bool CloudAppLoginViewController::isValidEmail(const QString& email)
{
    // The published expression, lower case; \x escapes read the same in PCRE2 as in ICU.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))"
        R"(@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)"
        R"(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})"
        R"((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:)"
        R"((?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))")));
    // The static pattern is compiled once. An empty string never matches, so an empty e-mail field
    // keeps Sign In disabled.
    return pattern.match(email).hasMatch();
}

void CloudAppLoginViewController::updateLoginButton()
{
    m_login->setEnabled(!m_password->text().isEmpty() && isValidEmail(m_email->text()));
}

// While waiting, the fields are locked so the sent text cannot change. On the way back the button
// state is worked out again from the fields instead of simply being turned on.
void CloudAppLoginViewController::setWaiting(bool waiting)
{
    m_email->setEnabled(!waiting);
    m_password->setEnabled(!waiting);
    m_login->setText(waiting ? kSigningIn : kSignIn);
    if (waiting)
        m_login->setEnabled(false);
    else
        updateLoginButton();
}

void CloudAppLoginViewController::login()
{
    // This is public and can be called directly, so it applies the same rule as the button's
    // enabled state.
    if (!m_login->isEnabled())
        return;
    CloudAppClient& client = CloudAppClient::shared();
    // Another sign-in (from an upload) is running, and the client would drop this one without a
    // word: the sheet stays as it is rather than waiting for an answer that never comes.
    if (client.isAuthenticating()) {
        Log::info(sharing::logCategory,
                  QStringLiteral("A CloudApp sign-in is already running; try again shortly"));
        return;
    }
    // Locking the button before the request keeps a second click from starting another sign-in.
    setWaiting(true);
    // The sheet can be closed and deleted (Cancel or Escape) before the client answers. The weak
    // pointer turns that late answer into a no-op.
    const QPointer<CloudAppLoginViewController> self(this);
    client.authenticateWithEmail(m_email->text(), m_password->text(),
                                 [self](const std::optional<Error>& error) {
                                     if (self)
                                         self->signInEnded(error);
                                 });
}

void CloudAppLoginViewController::signInEnded(const std::optional<Error>& error)
{
    // Fields are unlocked first in both cases, so a failed try leaves them editable for the next
    // one.
    setWaiting(false);
    if (!error) {
        finish(QDialog::Accepted);
        return;
    }
    // The error names the service and the failure, never the password.
    Log::warning(sharing::logCategory, error->description);
    // Without a presenter only the log records the failure; either way the sheet stays open.
    if (AlertPresenter* alerts = AlertPresenter::shared())
        alerts->present(this, loginFailedAlert(), [](int) {});
}

void CloudAppLoginViewController::reject()
{
    finish(QDialog::Rejected);
}

void CloudAppLoginViewController::finish(int result)
{
    // Clearing the member before the call means any later finish finds it empty, so the completion
    // runs at most once.
    if (Completion completion = std::exchange(m_completion, nullptr))
        completion();
    // The completion runs before done() ends the sheet, while it still exists.
    done(result);
}

} // namespace scrivlet
