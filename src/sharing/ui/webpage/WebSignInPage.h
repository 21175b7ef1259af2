// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/ui/SignInPage.h"

#include <QPointer>
#include <QSslCertificate>

class QWebEnginePage;
class QWebEngineView;

namespace scrivlet {

// A SignInPage on Qt WebEngine, in a profile that keeps nothing on disk. A certificate error is
// turned down, unless the certificate is the one the tests trust.
class WebSignInPage final : public SignInPage {
public:
    explicit WebSignInPage(const QByteArray& trustedCertificate);
    ~WebSignInPage() override;

    QWidget* view() override;
    void setHandlers(Handlers handlers) override;
    void load(const QUrl& url) override;
    void stop() override;
    QUrl url() const override;
    void evaluate(const QString& script, std::function<void(const QVariant&)> result) override;

    static void removeCookies(const QString& name, const QUrl& url);

private:
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QList<QSslCertificate> m_trusted;
    Handlers m_handlers;
};

} // namespace scrivlet
