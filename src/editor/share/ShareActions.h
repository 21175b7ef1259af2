// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/MixpanelEventt.h"
#include "editor/share/UILock.h"
#include "model/export/Uploader.h"
#include "platform/base/async/Disposable.h"
#include "platform/base/core/Error.h"
#include "platform/base/core/NotificationCenter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace scrivlet {

class Document;
class WindowController;

// The share actions of one editor window: everything that takes its document out of the window
// (upload, e-mail, copy, message, drag, save, tweet, post and the link variants), the check that
// an upload service is chosen and signed in before an upload, the window's UI lock while an
// upload or a GIF runs, and the usage events of each action.
//
// Each action exports the document first. An upload puts the link on the clipboard; the link
// variants then hand the link to a sharing service, the upload action shows it over the canvas.
// The sharing services here are the desktop's: e-mail goes to xdg-email (the exported file as
// an attachment, or the link as the body), the link variants of tweet and post open the
// services' web share pages (their addresses are settings). The desktop has no messaging service
// and nothing that posts a file to a social network: those actions end in the sharing alert, and
// the menus do not offer them.
//
// The desktop does not tell whether the user finished sharing, so the "Output" event of a
// hand-off is sent as soon as the mail program or the browser took it.
//
// A failure never leaves the window locked or a spinner up: a failed export or upload releases
// the lock and says what happened.
//
// Owned by the window controller. Main thread only.
class ShareActions : public QObject {
    Q_OBJECT
public:
    // Starts drag-out mode with the exported data and file; `sender` is null when the Alt key
    // started it.
    using DragModeStarter =
        std::function<void(QObject* sender, const QByteArray& data, const QString& filePath)>;

    explicit ShareActions(WindowController& controller);
    ~ShareActions() override;

    // Registers the web share pages of the link variants.
    static void registerDefaults();

    // The responder-chain names of the actions ("uploadImage", "emailLink", ...).
    static const QStringList& actionNames();
    static bool isShareAction(const QString& action);

    // Whether `action` can run now: never while the window is locked; drag only when drag-out
    // mode can start.
    bool validate(const QString& action) const;
    // Runs `action`; `sender` is null when it runs again after a service was linked.
    void perform(const QString& action, QObject* sender);

    // Follows the document's GIF generation with the "Creating GIF" spinner and a lock.
    void setDocument(Document* document);

    // ---- The UI lock
    void lockUI();
    // Releasing the last lock first applies the Alt key's state again (drag-out mode follows a
    // key held while the window was locked).
    void unlockUI();
    bool isLocked() const { return m_lock.isLocked(); }
    const UILock& uiLock() const { return m_lock; }

    // The drag-out mode of the content area; without one the drag action is unavailable.
    void setDragModeStarter(DragModeStarter starter) { m_dragModeStarter = std::move(starter); }

private:
    enum class Service { Email, Message, Twitter, Facebook };
    struct Sharing {
        QString imageAction;
        QString linkAction;
        Service service;
        MixpanelEventt::OutputType outputType;
        QString imageEvent;
        QString linkEvent;
    };
    struct Item {
        QString filePath;
        QString link;
    };
    using LinkCompletion = std::function<void(const QString& link)>;
    using FileCompletion = std::function<void(const QByteArray& data, const QString& filePath)>;

    static const std::vector<Sharing>& sharings();
    // The support address the alerts name (a setting).
    static QString supportAddress();
    static const Sharing* sharingForAction(const QString& action);

    Document* document() const;
    QWidget* window() const;

    void uploadImage(QObject* sender);
    void shareImage(const Sharing& sharing, QObject* sender);
    void shareLink(const Sharing& sharing, QObject* sender);
    void copyImage(QObject* sender);
    void saveImage();
    void dragImage(QObject* sender);

    bool hasLinkedServiceFromAction(const QString& action);
    void repeatAction(const QString& action);
    void uploadWithCompletion(LinkCompletion completion);
    void uploadFinished(const QString& link, const QString& fileName,
                        const std::optional<Error>& error, const LinkCompletion& completion);
    void closeAfterUpload();

    // The export with its error alert; `failed` runs after the alert was put up.
    void exportFile(FileCompletion done, std::function<void()> failed = {});
    void showExportError();
    // Says which settings the selected service lacks and in which file they are set.
    void showServiceNotSetUp(const Uploader::MissingSettings& missing);
    void keep(const Disposable& subscription);

    void shareItem(const Item& item, Service service);
    void didShare();
    void showSharingAlert(Service service);

    MixpanelEventt outputEvent(MixpanelEventt::OutputType type, bool link) const;
    int linkContentType() const;
    static void track(const QString& name);

    // The overlay messages over the canvas.
    void showMessage(const QString& message, const QString& subMessage, const QString& link,
                     int icon, double delay, bool dismissable);
    void hideMessage();
    void showError(const Error& error);

    // Whether the action now running came from the keyboard (a shortcut).
    static bool startedFromKeyboard();

    void gifStarted();
    void gifEnded();

    WindowController& m_controller;
    Document* m_document = nullptr;
    UILock m_lock;
    bool m_forceShowNotification = false;
    std::optional<MixpanelEventt> m_shareOutputEvent;
    std::vector<Disposable> m_exports;
    std::vector<NotificationCenter::Token> m_gifTokens;
    DragModeStarter m_dragModeStarter;
};

} // namespace scrivlet
