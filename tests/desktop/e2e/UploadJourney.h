// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AppMenuRegistrar.h"
#include "FakeBrowser.h"
#include "JourneyTest.h"
#include "SecretService.h"
#include "ServiceFakes.h"
#include "StatusNotifierWatcher.h"
#include "support/MockNotificationServer.h"

#include <QWidget>

#include <memory>

namespace scrivlet::e2e {

// A journey that shares through the upload services, on a desktop that has all a person's
// desktop would: a keyring, a notification server, a StatusNotifierItem tray and a global menu
// (through which the journey reads the tray's and the menu bar's items, as the panel does), a
// browser (the fake xdg-open), and https fakes of the services.
class UploadJourney : public JourneyTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens Preferences from the editor's menu and shows the Services pane; 0 when it did not
    // come.
    Desktop::Window openServicesPane(Desktop::Window editor);
    // Chooses the service whose name starts with `initial` in the pane's pop-up.
    void chooseService(Desktop::Window preferences, const QString& initial);
    // Presses the pane's Sign in button (the default control once the service is chosen).
    void pressSignIn(Desktop::Window preferences);
    // Dropbox's sign-in as the browser goes through it: the authorize page the program opened
    // agrees and sends the browser back to the program with a code. False when the program
    // opened no such page or did not take the answer.
    bool agreeInBrowser();
    // CloudApp's sign-in sheet, filled in and sent.
    bool signInToCloudApp(Desktop::Window preferences);

    // Picks File > Share > Upload in the editor's menu bar.
    bool chooseUpload(Desktop::Window editor);
    // The text on the clipboard (xclip), or empty.
    static QString clipboardText();
    // The titles of the tray menu's and the File > Recent Uploads items.
    QStringList trayTitles();
    QStringList recentUploadTitles(Desktop::Window editor);
    // The number of notifications sent so far.
    static int notificationCount();
    // Turns to another program's window, as a person does while an upload runs; the program
    // tells of what ends meanwhile with a notification.
    void lookElsewhere();

    SecretService keyring;
    ServiceFakes fakes;
    FakeBrowser browser;
    test::MockNotificationServer notifications;
    StatusNotifierWatcher watcher;
    AppMenuRegistrar registrar;
    std::unique_ptr<QWidget> elsewhere;
};

} // namespace scrivlet::e2e
