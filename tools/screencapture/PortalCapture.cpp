// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortalCapture.h"

#include "platform/base/core/Log.h"
#include "platform/base/files/AtomicFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

namespace scrivlet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kCategory = QStringLiteral("capture");

// Copies `source` to `target` so that `target` appears only complete.
bool copyComplete(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // The whole source is read into memory before the atomic write.
    return writeFileAtomically(target, in.readAll(), error);
}

} // namespace

void PortalCapture::start(const CaptureRequest& request)
{
    // The request is kept because its path is only needed when the Response signal arrives later.
    m_request = request;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the portal cannot be reached, so the capture fails at once and nothing
    // is written.
    if (!bus.isConnected()) {
        Log::error(kCategory, QStringLiteral("no session bus for the screenshot portal"));
        finish(false);
        return;
    }
    // The portal answers on a request object whose path follows from our bus name and a token
    // of ours; listening before the call means a quick answer cannot be missed.
    const QString token = QStringLiteral("scrivlet%1").arg(QRandomGenerator::global()->generate());
    // The unique bus name loses its leading colon and has its dots replaced. For example, ":1.42"
    // with token "scrivlet7" predicts "/org/freedesktop/portal/desktop/request/1_42/scrivlet7".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("modal"), true},
                              {QStringLiteral("interactive"), true}};
    // The first argument is the parent window identifier; an empty string gives the dialogue no
    // parent.
    call << QString() << options;
    // The watcher is parented to this object and also deleted by deleteLater once it has reported.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // When the call succeeds, its reply carries the request path the portal actually uses.
        // That path is listened on too, and listen() ignores it if it matches the predicted one.
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Log::error(
                kCategory,
                QStringLiteral("the screenshot portal refused: %1").arg(reply.error().message()));
            finish(false);
            return;
        }
        // Older portals choose the request path themselves.
        listen(reply.value().path());
    });
}

void PortalCapture::listen(const QString& requestPath)
{
    // A duplicate connection would deliver Response twice, so the screenshot would be copied
    // twice.
    if (m_listening.contains(requestPath))
        return;
    m_listening.append(requestPath);
    // The old-style SLOT string must match the private slot's signature exactly, or the connection
    // silently fails.
    QDBusConnection::sessionBus().connect(kService, requestPath, kRequest,
                                          QStringLiteral("Response"), this,
                                          SLOT(response(uint, QVariantMap)));
}

void PortalCapture::response(uint code, const QVariantMap& results)
{
    // 0 is success, 1 a cancelled dialogue, 2 any other end.
    if (code != 0) {
        // A cancel or any other non-zero code ends the capture without writing anything.
        finish(false);
        return;
    }
    // A missing "uri" gives an empty URL, which is not a local file and so counts as a failure.
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        Log::error(kCategory, QStringLiteral("the screenshot portal gave no local file"));
        finish(false);
        return;
    }
    QString error;
    const bool written = copyComplete(uri.toLocalFile(), m_request.path, &error);
    if (!written)
        Log::error(
            kCategory,
            QStringLiteral("could not copy the screenshot to %1: %2").arg(m_request.path, error));
    finish(written);
}

void PortalCapture::finish(bool written)
{
    // This guard means finished is emitted at most once, even if both an error and a response come
    // in.
    if (m_finished)
        return;
    m_finished = true;
    emit finished(written);
}

} // namespace scrivlet
