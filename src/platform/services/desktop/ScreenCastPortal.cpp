// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/ScreenCastPortal.h"

#include "platform/base/core/Log.h"
#include "platform/formats/media/ScreenCapture.h"

#include <QDBusArgument>
#include <QDBusReply>
#include <QTimer>

namespace scrivlet {

namespace {

// The log category of every warning written by finish().
const QString kCategory = QStringLiteral("record");
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The portal's numbers.
constexpr uint kMonitor = 1;
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kCancelled = 1;

// Reads one property of the ScreenCast interface through Properties.Get, waiting up to 2000 ms. An
// error or empty reply gives an invalid QVariant, which isOffered reads as absent and toUInt reads
// as 0.
QVariant portalProperty(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kPropertiesInterface,
                                                      QStringLiteral("Get"));
    get << kInterface << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with a QDBusVariant, which is unwrapped here to the plain value.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// An (ii) pair of the streams' properties.
QPoint pair(const QVariant& value)
{
    // A missing key gives an invalid QVariant, so the pair is (0,0); a missing position thus means
    // the origin, and a missing size an empty one.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const auto argument = value.value<QDBusArgument>();
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return {first, second};
}

// The a(ua{sv}) list of shared streams.
std::vector<ScreenCastPortal::Stream> streams(const QVariant& value)
{
    std::vector<ScreenCastPortal::Stream> found;
    if (!value.canConvert<QDBusArgument>())
        return found;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        ScreenCastPortal::Stream stream;
        QVariantMap properties;
        argument.beginStructure();
        // Each entry is a node id and a property map; only "size" and "position" are read from it.
        argument >> stream.nodeId >> properties;
        argument.endStructure();
        const QPoint size = pair(properties.value(QStringLiteral("size")));
        stream.area =
            QRect(pair(properties.value(QStringLiteral("position"))), QSize(size.x(), size.y()));
        found.push_back(stream);
    }
    argument.endArray();
    return found;
}

} // namespace

bool ScreenCastPortal::isOffered(const QDBusConnection& bus)
{
    // Any readable version counts; which version it is is not checked here.
    return bus.isConnected() && portalProperty(bus, QStringLiteral("version")).isValid();
}

ScreenCastPortal::ScreenCastPortal(const QDBusConnection& bus) : m_bus(bus)
{
    // Slots are matched by their type names, which Qt knows only once the type is registered.
    qRegisterMetaType<QDBusObjectPath>();
}

ScreenCastPortal::~ScreenCastPortal()
{
    // Closing the session ends the cast: the desktop stops showing that the screen is shared.
    if (!m_session.path().isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session.path(),
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
}

void ScreenCastPortal::start(const QString& restoreToken, std::function<void(Result)> done)
{
    // A call while a start is in progress, or once a session exists, is refused. done still runs
    // later from the event loop, never inside start.
    if (m_done || !m_session.path().isEmpty()) {
        Result refused;
        refused.error = QStringLiteral("This screen cast has already started.");
        QTimer::singleShot(0, this, [done = std::move(done), refused] { done(refused); });
        return;
    }
    m_done = std::move(done);
    QVariantMap options;
    // The session and every request take tokens from one counter, so no token repeats within this
    // object.
    options.insert(QStringLiteral("session_handle_token"),
                   QStringLiteral("scrivlet%1").arg(++m_nextToken));
    request(QStringLiteral("CreateSession"), {}, options,
            [this, restoreToken](uint response, const QVariantMap& results) {
                // A string by the portal's documentation; some desktops send an object path.
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                const QString session = handle.canConvert<QDBusObjectPath>()
                                            ? handle.value<QDBusObjectPath>().path()
                                            : handle.toString();
                // Any non-zero response is treated like an empty handle: the session is not
                // opened.
                if (response != 0 || session.isEmpty())
                    return finish(
                        {QStringLiteral("The desktop opened no screen-cast session."), {}, {}, {}});
                m_session = QDBusObjectPath(session);
                // The steps run in the order CreateSession, SelectSources, Start,
                // OpenPipeWireRemote, each started from the previous one's response handler.
                selectSources(restoreToken);
            });
}

void ScreenCastPortal::selectSources(const QString& restoreToken)
{
    // An unreadable property gives 0, so the cursor mode falls back to kCursorHidden.
    const uint cursors = portalProperty(m_bus, QStringLiteral("AvailableCursorModes")).toUInt();
    QVariantMap options;
    options.insert(QStringLiteral("types"), kMonitor);
    // Asks for a single source only.
    options.insert(QStringLiteral("multiple"), false);
    options.insert(QStringLiteral("cursor_mode"),
                   (cursors & kCursorEmbedded) ? kCursorEmbedded : kCursorHidden);
    // Restore tokens came with version 4 of the portal; older ones ignore unknown options.
    options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
    if (!restoreToken.isEmpty())
        options.insert(QStringLiteral("restore_token"), restoreToken);
    // The session is passed as an object path; the options map is appended by request().
    request(QStringLiteral("SelectSources"), {QVariant::fromValue(m_session)}, options,
            [this](uint response, const QVariantMap&) {
                if (response != 0)
                    return finish(
                        {QStringLiteral("The desktop offered no screen to share."), {}, {}, {}});
                startCast();
            });
}

void ScreenCastPortal::startCast()
{
    // Start takes the session and a parent window identifier; the empty string names no parent
    // window.
    request(QStringLiteral("Start"), {QVariant::fromValue(m_session), QString()}, {},
            [this](uint response, const QVariantMap& results) {
                // Cancelling gets its own message; any other non-zero response falls through to
                // the check below.
                if (response == kCancelled)
                    return finish({QStringLiteral("The screen was not shared."), {}, {}, {}});
                Result result;
                result.streams = streams(results.value(QStringLiteral("streams")));
                result.restoreToken = results.value(QStringLiteral("restore_token")).toString();
                // The error Results passed to finish here are fresh, so the streams and token read
                // above are dropped on failure.
                if (response != 0 || result.streams.empty())
                    return finish({QStringLiteral("The desktop shared no screen."), {}, {}, {}});
                QDBusMessage open = QDBusMessage::createMethodCall(
                    kService, kPath, kInterface, QStringLiteral("OpenPipeWireRemote"));
                open << QVariant::fromValue(m_session) << QVariantMap();
                // A blocking call of up to 5000 ms, made inside the response handler.
                const QDBusReply<QDBusUnixFileDescriptor> remote =
                    m_bus.call(open, QDBus::Block, 5000);
                // An error reply and a reply with an invalid descriptor both fail; in the second
                // case the error message may be empty.
                if (!remote.isValid() || !remote.value().isValid())
                    return finish({QStringLiteral("The shared screen cannot be read: %1")
                                       .arg(remote.error().message()),
                                   {},
                                   {},
                                   {}});
                // On success, result carries the streams, the restore token and the PipeWire
                // descriptor together.
                result.pipeWire = remote.value();
                finish(std::move(result));
            });
}

void ScreenCastPortal::finish(Result result)
{
    // Every error is logged here, even when no completion is waiting.
    if (!result.error.isEmpty())
        Log::warning(kCategory, result.error);
    if (!m_done)
        return;
    // m_done is cleared before the call, so done runs only once, and a finish reached again from
    // inside it only logs.
    const auto done = std::move(m_done);
    m_done = nullptr;
    done(std::move(result));
}

void ScreenCastPortal::request(const QString& method, QList<QVariant> arguments,
                               QVariantMap options,
                               std::function<void(uint, const QVariantMap&)> next)
{
    // The request's object path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("scrivlet%1").arg(++m_nextToken);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Subscribed before the method call, so a Response arriving while the call is still blocking
    // is not lost.
    m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_pending[path] = std::move(next);
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // Blocks for up to 5000 ms; the result of the request itself comes later as a Response signal.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    // A failed call is rolled back: the pending step and the subscription are removed, finish
    // reports the error, and the next step is never called.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_pending.erase(path);
        m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        finish({QStringLiteral("The screen-cast portal refused %1: %2")
                    .arg(method, reply.errorMessage()),
                {},
                {},
                {}});
    }
}

void ScreenCastPortal::onResponse(uint response, const QVariantMap& results,
                                  const QDBusMessage& message)
{
    const QString path = message.path();
    // Each request answers once, so its subscription is dropped before its step runs.
    m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    const auto it = m_pending.find(path);
    // A response for a path that is no longer pending is ignored.
    if (it == m_pending.end())
        return;
    // Moved out and erased before the call, since the next step may issue a request that inserts
    // into m_pending.
    const auto next = std::move(it->second);
    m_pending.erase(it);
    next(response, results);
}

QRect ScreenCastPortal::cropPixels(QRectF selection, const Stream& stream, QSize bufferPixels)
{
    // The stream's place on the desktop serves as the frame the selection is measured against.
    return ScreenCastSource::cropPixels(selection, stream.area, bufferPixels);
}

} // namespace scrivlet
