// SPDX-License-Identifier: GPL-3.0-or-later
// The share actions that hand the picture or its link to another program: the mail program
// through xdg-email, and the web share pages opened in the browser.
#include "editor/share/ShareActions.h"

#include "editor/EditorConstants.h"
#include "model/document/Document.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/EmailComposer.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/input/Modifiers.h"

#include <QPointer>
#include <QUrl>

namespace scrivlet {

namespace {

using OutputType = MixpanelEventt::OutputType;

// The web page of a link share: the page setting with the percent-encoded link in place of
// "{link}"; nothing when the setting is empty or is not a web address.
std::optional<QUrl> sharePage(const QString& settingKey, const QString& link)
{
    // A missing setting reads as an empty string, and trimming keeps stray whitespace in the
    // setting out of the address.
    const QString page =
        UserDefaults::standard().stringValue(settingKey).value_or(QString()).trimmed();
    // A page without the placeholder could never carry the link, so it counts as unset; an empty
    // setting fails here as well.
    if (!page.contains(share::sharePageLinkPlaceholder))
        return std::nullopt;
    // Encoding the whole link keeps its "?", "&" and "/" from being read as parts of the share
    // page's own address.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(link));
    // StrictMode leaves a malformed result invalid instead of repairing it.
    const QUrl url(QString(page).replace(share::sharePageLinkPlaceholder, encoded),
                   QUrl::StrictMode);
    // Anything LinkOpener does not count as a web link gives no page, and the caller then shows
    // the sharing alert.
    if (!LinkOpener::isWebLink(url))
        return std::nullopt;
    return url;
}

} // namespace

// ---- System sharing

void ShareActions::shareImage(const Sharing& sharing, QObject* sender)
{
    // Holding Shift turns the image share into its link variant, which uploads first.
    if (Modifiers::isShiftDown()) {
        shareLink(sharing, sender);
        return;
    }
    const Service service = sharing.service;
    const OutputType type = sharing.outputType;
    const QString event = sharing.imageEvent;
    // The export finishes later; the QPointer makes the completion do nothing if this object was
    // destroyed in the meantime.
    QPointer<ShareActions> self(this);
    exportFile([self, service, type, event](const QByteArray&, const QString& filePath) {
        if (!self)
            return;
        // The event is only prepared here; didShare commits it once the mail program has taken the
        // file.
        self->m_shareOutputEvent = self->outputEvent(type, false);
        // Only the file goes along, so Twitter and Facebook, which need a link, end in the sharing
        // alert.
        self->shareItem(Item{filePath, QString()}, service);
        track(event);
    });
}

void ShareActions::shareLink(const Sharing& sharing, QObject*)
{
    // The upload runs only when this check passes; the link event is tracked either way.
    if (hasLinkedServiceFromAction(sharing.linkAction)) {
        const Service service = sharing.service;
        const OutputType type = sharing.outputType;
        // As with every upload, the link goes on the clipboard and the upload's overlay is hidden
        // before the link is handed on.
        uploadWithCompletion([this, service, type](const QString& link) {
            Clipboard::shared().writeText(link);
            hideMessage();
            m_shareOutputEvent = outputEvent(type, true);
            shareItem(Item{QString(), link}, service);
        });
    }
    track(sharing.linkEvent);
}

void ShareActions::shareItem(const Item& item, Service service)
{
    switch (service) {
    case Service::Email: {
        // Without a mail program to take the item, the alert says that e-mail is not set up.
        if (!EmailComposer::isAvailable()) {
            showSharingAlert(service);
            return;
        }
        QPointer<ShareActions> self(this);
        // Only one of the file path and the link is filled: the file is sent as an attachment and
        // the link as the body.
        EmailComposer::compose(item.filePath, item.link, this, [self, service](bool started) {
            if (!self)
                return;
            if (started)
                self->didShare();
            else
                self->showSharingAlert(service);
        });
        return;
    }
    case Service::Twitter:
    case Service::Facebook: {
        const QString key = service == Service::Twitter ? share::keys::twitterSharePage
                                                        : share::keys::facebookSharePage;
        const std::optional<QUrl> page =
            item.link.isEmpty() ? std::nullopt : sharePage(key, item.link);
        // A browser that does not take the page also ends in the alert.
        if (page && LinkOpener::openWebLink(*page))
            didShare();
        else
            showSharingAlert(service);
        return;
    }
    case Service::Message:
        // No messaging service exists on this desktop.
        showSharingAlert(service);
        return;
    }
}

void ShareActions::didShare()
{
    if (m_document)
        m_document->autosave();
    if (m_shareOutputEvent)
        m_shareOutputEvent->commitEvent();
    // Resetting commits each prepared event at most once.
    m_shareOutputEvent.reset();
}

void ShareActions::showSharingAlert(Service service)
{
    AlertPresenter* presenter = AlertPresenter::shared();
    // With no presenter registered, no alert is shown.
    if (!presenter)
        return;
    Alert alert;
    alert.style = AlertStyle::Warning;
    alert.buttons = {share::ok};
    if (service == Service::Email) {
        alert.messageText = share::emailNotConfiguredMessage;
        alert.informativeText = share::emailNotConfiguredInformative;
    } else {
        alert.messageText = share::sharingFailedMessage;
        alert.informativeText = share::sharingFailedInformative(supportAddress());
    }
    // The single OK button needs no answer, so the reply is ignored.
    presenter->present(window(), alert, [](int) {});
}

} // namespace scrivlet
