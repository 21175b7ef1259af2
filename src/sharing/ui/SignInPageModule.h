// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/ui/SignInPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace scrivlet {

// The web engine of the sign-in page, built as a module of its own (Qt WebEngine and Chromium)
// and loaded when the first sign-in window opens, so that starting the program never loads it.
// Looked for beside the executable, then in the program's folder of the installed library
// folder, like the movie module. Once loaded it stays loaded.
//
// Its pages keep their cookies and storage in memory only: nothing of a sign-in outlives the
// program, and a sign-out forgets the sign-in cookie of a page that is still loaded.
class SignInPageModule {
public:
    static QString fileName();
    static QStringList candidates();

    // A new page, loading the module first if needed; nullptr (and `error`, when given, says
    // why) when the module cannot be loaded.
    static std::unique_ptr<SignInPage> createPage(QString* error = nullptr);
    // Whether the module has been loaded.
    static bool isLoaded();
    // Forgets the cookies named `name` of the pages at `url`; nothing to do when the module was
    // never loaded, since no page has kept any.
    static void removeCookies(const QString& name, const QUrl& url);

    // Loads the module from this file from now on (empty: the candidates again).
    static void setLocation(const QString& file);
    // The certificate (PEM) that pages made from now on accept besides the system's ones.
    static void setTrustedCertificateForTesting(const QByteArray& pem);
};

} // namespace scrivlet
