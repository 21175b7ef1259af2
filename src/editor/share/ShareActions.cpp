// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/share/ShareActions.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/SegmentAnalytics.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/rename/TitlebarRenameControl.h"
#include "editor/share/UsageSummary.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/Uploader.h"
#include "platform/base/core/Log.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/EmailComposer.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/input/InputOrigin.h"
#include "platform/services/input/Modifiers.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace scrivlet {

namespace {

using OutputType = MixpanelEventt::OutputType;
using ContentType = MixpanelEventt::OutputContentType;

// Names of the four actions that take no sharing service; actionNames lists them ahead of the
// table's.
const QString uploadImageAction = QStringLiteral("uploadImage");
const QString copyImageAction = QStringLiteral("copyImage");
const QString saveImageAction = QStringLiteral("saveImage");
const QString dragImageAction = QStringLiteral("dragImage");

// Overlay icons: the spinner while work runs, the done mark on success.
constexpr int spinnerIcon = overlayIcon::spinner;
constexpr int doneIcon = overlayIcon::done;

} // namespace

QString ShareActions::supportAddress()
{
    // An empty string when no support address is set.
    return UserDefaults::standard().stringValue(share::keys::supportAddress).value_or(QString());
}

// One system sharing service and the two actions that reach it: the exported file, or the link
// of an upload.
const std::vector<ShareActions::Sharing>& ShareActions::sharings()
{
    namespace events = analytics::events;
    // Built once; each row pairs an image action and a link action with one service, its usage
    // output type and the analytics event for each of the two actions.
    static const std::vector<Sharing> table = {
        {QStringLiteral("emailImage"), QStringLiteral("emailLink"), Service::Email,
         OutputType::Email, events::shareEmailImage, events::shareEmailLink},
        {QStringLiteral("messageImage"), QStringLiteral("messageLink"), Service::Message,
         OutputType::Message, events::shareIMessageImage, events::shareIMessageLink},
        {QStringLiteral("tweetImage"), QStringLiteral("tweetLink"), Service::Twitter,
         OutputType::Twitter, events::shareTwitterImage, events::shareTwitterLink},
        {QStringLiteral("postImage"), QStringLiteral("postLink"), Service::Facebook,
         OutputType::Facebook, events::shareFacebookImage, events::shareFacebookLink},
    };
    // Returning the static table by reference keeps the pointers handed out by sharingForAction
    // valid for the program's whole run.
    return table;
}

// Matches either action of a row; an action in no row gives nullptr.
const ShareActions::Sharing* ShareActions::sharingForAction(const QString& action)
{
    for (const Sharing& sharing : sharings()) {
        if (sharing.imageAction == action || sharing.linkAction == action)
            return &sharing;
    }
    return nullptr;
}

ShareActions::ShareActions(WindowController& controller) : m_controller(controller) {}

void ShareActions::registerDefaults()
{
    UserDefaults::standard().registerDefaults(
        {{share::keys::twitterSharePage, share::defaultTwitterSharePage},
         {share::keys::facebookSharePage, share::defaultFacebookSharePage}});
}

ShareActions::~ShareActions()
{
    // A running export or GIF for this window is of no use to anyone now.
    for (const Disposable& subscription : m_exports)
        subscription.dispose();
}

const QStringList& ShareActions::actionNames()
{
    // Four fixed names followed by each row's image and link actions: 4 + 4 * 2 = 12 names, built
    // on first use.
    static const QStringList names = [] {
        QStringList list{uploadImageAction, copyImageAction, saveImageAction, dragImageAction};
        for (const Sharing& sharing : sharings())
            list << sharing.imageAction << sharing.linkAction;
        return list;
    }();
    return names;
}

bool ShareActions::isShareAction(const QString& action)
{
    return actionNames().contains(action);
}

bool ShareActions::validate(const QString& action) const
{
    // Every action is refused while the interface is locked or without a document; drag needs a
    // drag starter as well.
    if (isLocked() || !m_document)
        return false;
    if (action == dragImageAction)
        return static_cast<bool>(m_dragModeStarter);
    return true;
}

void ShareActions::perform(const QString& action, QObject* sender)
{
    // Without a document nothing happens, the rename popover included.
    if (!m_document)
        return;
    // A name half typed in the title's popover is not the one the action takes out.
    if (TitlebarRenameControl* rename = m_controller.renameControl())
        rename->closePopover();
    // An action that is neither a fixed one nor in the table does nothing.
    if (action == uploadImageAction)
        uploadImage(sender);
    else if (action == copyImageAction)
        copyImage(sender);
    else if (action == saveImageAction)
        saveImage();
    else if (action == dragImageAction)
        dragImage(sender);
    else if (const Sharing* sharing = sharingForAction(action))
        action == sharing->imageAction ? shareImage(*sharing, sender) : shareLink(*sharing, sender);
}

Document* ShareActions::document() const
{
    return m_document;
}

QWidget* ShareActions::window() const
{
    return m_controller.window();
}

void ShareActions::setDocument(Document* document)
{
    // The previous document's observation tokens are dropped before the new ones are taken.
    m_gifTokens.clear();
    m_document = document;
    if (!document)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_gifTokens.push_back(center.observe(Document::generatingGIFStartNotification, document,
                                         [this](const Notification&) { gifStarted(); }));
    m_gifTokens.push_back(center.observe(Document::generatingGIFEndNotification, document,
                                         [this](const Notification&) { gifEnded(); }));
}

// ---- Upload

void ShareActions::uploadImage(QObject* sender)
{
    // From the keyboard the upload tip's key is set to true and no tip appears; a click with a
    // signed-in service shows the tip instead, and a repeat, which has no sender, shows none.
    if (startedFromKeyboard()) {
        UserDefaults::standard().setValue(proTipKeys::upload, true);
    } else if (sender &&
               Uploader::shared().selectedServiceState() == Uploader::ServiceState::SignedIn) {
        ProTipController::sharedController().showUploadProTip();
    }
    // Only a signed-in service uploads now; any other state starts choosing a service or signing
    // in, and repeatAction runs the action again once that succeeds.
    if (hasLinkedServiceFromAction(uploadImageAction)) {
        uploadWithCompletion([this](const QString& link) {
            Clipboard::shared().writeText(link);
            showMessage(overlayMessages::urlCopied, overlayMessages::openInBrowser, link, doneIcon,
                        0, true);
            outputEvent(OutputType::Upload, true).commitEvent();
            if (UserDefaults::standard().boolValue(share::keys::closeWindowAfterUpload)) {
                // A window that closes after the upload gets its notification anyway;
                // uploadFinished reads the flag after this completion.
                m_forceShowNotification = true;
                closeAfterUpload();
            }
        });
    }
    // Counted on every call, even when the upload waits for a service.
    track(analytics::events::shareUpload);
}

void ShareActions::closeAfterUpload()
{
    // On the next turn: the upload's completion is still running on this controller, and
    // closing the document deletes the window and its controllers.
    QPointer<QObject> context(this);
    // Copied out now: by the time the timer fires, this object may be gone.
    Document* document = m_document;
    QTimer::singleShot(0, this, [context, document] {
        if (context && document && !document->isClosed())
            document->close();
    });
}

bool ShareActions::hasLinkedServiceFromAction(const QString& action)
{
    Uploader& uploader = Uploader::shared();
    QPointer<ShareActions> self(this);
    switch (uploader.selectedServiceState()) {
    case Uploader::ServiceState::SignedIn:
        return true;
    case Uploader::ServiceState::None:
        // No service yet: the chooser runs and the action is repeated only if one was chosen and
        // this object still exists.
        uploader.chooseService(window(), [self, action](bool chosen) {
            if (chosen && self)
                self->repeatAction(action);
        });
        return false;
    case Uploader::ServiceState::NotConfigured:
        // The service lacks settings: an alert names them and nothing is retried.
        showServiceNotSetUp(uploader.missingSettings());
        return false;
    case Uploader::ServiceState::SignedOut: {
        const QString message = uploader.signInMessage();
        // An empty sign-in message shows no overlay.
        if (!message.isEmpty())
            showMessage(message, QString(), QString(), spinnerIcon, 8.0, true);
        uploader.signIn(window(), [self, action](Uploader::SignInOutcome outcome,
                                                 const std::optional<Error>& error) {
            // The window may have closed while the user was signing in.
            if (!self)
                return;
            // Sign-in success repeats the action, a failure with an error shows it, and any other
            // outcome does nothing.
            if (outcome == Uploader::SignInOutcome::SignedIn)
                self->repeatAction(action);
            else if (outcome == Uploader::SignInOutcome::Failed && error)
                self->showError(*error);
        });
        return false;
    }
    }
    return false;
}

void ShareActions::repeatAction(const QString& action)
{
    // Runs only while the window and an open document remain; the null sender means the upload tip
    // is not shown again on the repeat.
    if (window() && m_document && !m_document->isClosed())
        perform(action, nullptr);
}

void ShareActions::uploadWithCompletion(LinkCompletion completion)
{
    // The lock lasts until uploadFinished or a failed export releases it.
    lockUI();
    QPointer<ShareActions> self(this);
    exportFile(
        [self, completion](const QByteArray&, const QString& filePath) {
            if (!self)
                return;
            // Shown once the export has written the file, before the upload starts.
            self->showMessage(overlayMessages::uploading, QString(), QString(), spinnerIcon, 0,
                              false);
            Uploader::shared().uploadFile(
                filePath, self->m_document,
                [self, completion](const QString& link, const QString& fileName,
                                   const std::optional<Error>& error) {
                    if (!self) {
                        Log::info(editorLogs::category,
                                  QStringLiteral("An upload ended after its window closed"));
                        return;
                    }
                    self->uploadFinished(link, fileName, error, completion);
                });
        },
        // The lock taken for the upload goes with the failed export.
        [self] {
            // Runs only when the export fails; on success uploadFinished unlocks.
            if (self)
                self->unlockUI();
        });
}

void ShareActions::uploadFinished(const QString& link, const QString& fileName,
                                  const std::optional<Error>& error,
                                  const LinkCompletion& completion)
{
    // Unlocked first, on success and failure alike.
    unlockUI();
    std::optional<Error> failure = error;
    // A reply without an error but also without a link still counts as a failure.
    if (!failure && link.isEmpty())
        failure =
            Error(Document::errorDomain, 0, QStringLiteral("The service did not send a link."));
    if (failure) {
        showError(*failure);
        // Reset so the next upload is not forced to notify.
        m_forceShowNotification = false;
        return;
    }
    // Autosaved before the completion, which may close the document.
    if (m_document)
        m_document->autosave();
    completion(link);
    // Read after the completion, which marks the notification of a window it closes.
    Uploader::shared().postUploadNotification(fileName, link, m_forceShowNotification);
    m_forceShowNotification = false;
}

// ---- Copy, save, drag

void ShareActions::copyImage(QObject*)
{
    if (startedFromKeyboard()) {
        UserDefaults::standard().setValue(proTipKeys::copy, true);
    } else {
        ProTipController::sharedController().showCopyProTip();
    }
    Export* exportSettings = m_document->exportSettings();
    // Without export settings the copy ends silently, after the tip.
    if (!exportSettings)
        return;
    QPointer<ShareActions> self(this);
    // A failed copy says so, as every other export does.
    keep(exportSettings->copyImageToClipboard().subscribe(
        [](const ExportedFile&) {},
        [self](const Error&) {
            if (self)
                self->showExportError();
        },
        [self] {
            if (!self)
                return;
            if (self->m_document)
                self->m_document->autosave();
            self->showMessage(overlayMessages::copied, QString(), QString(), doneIcon, 1.0, true);
            self->outputEvent(OutputType::Copy, false).commitEvent();
            // Counted only when the copy completes, unlike upload and save.
            track(analytics::events::shareCopy);
        }));
}

void ShareActions::saveImage()
{
    if (Export* exportSettings = m_document->exportSettings())
        exportSettings->presentSavePanel();
    // Counted whether or not a save panel was shown.
    track(analytics::events::shareSave);
}

void ShareActions::dragImage(QObject* sender)
{
    if (!m_dragModeStarter)
        return;
    QPointer<ShareActions> self(this);
    QPointer<QObject> from(sender);
    // The starter gets null when the action had no sender or the sender was destroyed during the
    // export.
    const bool hadSender = sender != nullptr;
    exportFile([self, from, hadSender](const QByteArray& data, const QString& filePath) {
        // The drag starter may have been cleared while the export ran.
        if (!self || !self->m_dragModeStarter)
            return;
        self->m_dragModeStarter(hadSender ? from.data() : nullptr, data, filePath);
        track(analytics::events::shareDrag);
    });
}

// ---- Export

void ShareActions::exportFile(FileCompletion done, std::function<void()> failed)
{
    Export* exportSettings = m_document ? m_document->exportSettings() : nullptr;
    // Without export settings the failure path runs at once: the alert, then `failed`, which
    // releases a lock taken by the caller.
    if (!exportSettings) {
        showExportError();
        if (failed)
            failed();
        return;
    }
    QPointer<ShareActions> self(this);
    keep(exportSettings->writeForExportSignal().subscribe(
        [done](const ExportedFile& file) { done(file.data, file.filePath); },
        [self, failed](const Error& error) {
            // Logged before the check on self, so a failure is recorded even after the window has
            // closed.
            Log::warning(editorLogs::category,
                         QStringLiteral("Export failed: %1").arg(error.description));
            if (!self)
                return;
            self->showExportError();
            if (failed)
                failed();
        }));
}

void ShareActions::showExportError()
{
    AlertPresenter* presenter = AlertPresenter::shared();
    // Without a presenter no alert is shown; the caller's failure callback still runs.
    if (!presenter)
        return;
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.messageText = share::exportFailedMessage;
    alert.informativeText = share::exportFailedInformative(supportAddress());
    alert.buttons = {share::ok};
    // One OK button; which one was pressed is not used.
    presenter->present(window(), alert, [](int) {});
}

void ShareActions::showServiceNotSetUp(const Uploader::MissingSettings& missing)
{
    // The log names the service, its empty keys and the settings file holding them.
    const QString file = UserDefaults::standard().filePath();
    Log::warning(editorLogs::category,
                 QStringLiteral("%1 is not set up: %2 empty in %3")
                     .arg(missing.serviceName, missing.keys.join(QStringLiteral(", ")), file));
    AlertPresenter* presenter = AlertPresenter::shared();
    if (!presenter)
        return;
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.messageText = share::serviceNotSetUpMessage(missing.serviceName);
    alert.informativeText =
        share::serviceNotSetUpInformative(missing.serviceName, missing.keys, file);
    alert.buttons = {share::ok};
    presenter->present(window(), alert, [](int) {});
}

void ShareActions::keep(const Disposable& subscription)
{
    // Finished subscriptions are pruned on each call so the list stays short, and one already
    // disposed when it arrives is not stored.
    std::erase_if(m_exports, [](const Disposable& d) { return d.isDisposed(); });
    if (!subscription.isDisposed())
        m_exports.push_back(subscription);
}

// ---- Usage events

MixpanelEventt ShareActions::outputEvent(OutputType type, bool link) const
{
    // Needs a document set: the event starts from its usage summary.
    MixpanelEventt event = MixpanelEventt::initForDocument(
        UsageSummary::fromDocumentUsage(m_document->usageSummary()));
    event.setOutputType(type);
    // Only link outputs carry a content type.
    if (link)
        event.setOutputContentType(ContentType(linkContentType()));
    return event;
}

int ShareActions::linkContentType() const
{
    // Video documents report a video link; every other type, or no document, an image link.
    const bool video = m_document && m_document->documentType() == DocumentType::Video;
    return int(video ? ContentType::VideoLink : ContentType::ImageLink);
}

void ShareActions::track(const QString& name)
{
    SegmentAnalytics::sharedInstance().track(name);
}

} // namespace scrivlet
