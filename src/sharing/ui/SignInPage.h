// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace scrivlet {

// A web page shown in a window of ours, as the sign-in window needs it: what it shows, its title
// and the end of each load, scripts evaluated in it, and a way to stop it. The web engine behind
// it is heavy, so it lives in a module loaded when the first sign-in window opens
// (SignInPageModule); tests give the window a page of their own.
//
// Only the main frame's title is reported: a frame inside the page has no say.
class SignInPage {
public:
    struct Handlers {
        // The main frame's title changed.
        std::function<void(const QString& title)> titleChanged;
        // The main frame finished loading (successfully or not).
        std::function<void(bool ok)> loadFinished;
    };

    virtual ~SignInPage() = default;

    // The widget that shows the page; the page owns it until it is put in a window.
    virtual QWidget* view() = 0;
    virtual void setHandlers(Handlers handlers) = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    // The main frame's address now.
    virtual QUrl url() const = 0;
    // Evaluates `script` in the main frame; `result` gets its value later, unless the page has
    // gone by then.
    virtual void evaluate(const QString& script, std::function<void(const QVariant&)> result) = 0;
};

// What the module hands out through its one exported C function (kSymbol). A module of another
// version is refused.
struct SignInPageModuleEntry {
    static constexpr int kVersion = 1;
    static constexpr const char* kSymbol = "scrivlet_signin_page_module";
    using Entry = const SignInPageModuleEntry* (*)();

    int version = kVersion;
    // A new page. `trustedCertificate` (PEM, normally empty) is the one certificate the page
    // accepts beyond the system's: for tests, whose fake sign-in page has a certificate made on
    // the spot.
    SignInPage* (*create)(const QByteArray& trustedCertificate) = nullptr;
    // Forgets the cookies named `name` that pages at `url` were given.
    void (*removeCookies)(const QString& name, const QUrl& url) = nullptr;
};

} // namespace scrivlet
