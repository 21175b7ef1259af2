// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/PortalGlobalShortcuts.h"

#include "platform/base/core/Log.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QTimer>

namespace scrivlet {

namespace {

// The category under which every log line of this backend is written.
const QString kCategory = QStringLiteral("shortcuts");
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of the a(sa{sv}) list BindShortcuts takes.
struct PortalShortcut {
    // The id the portal sends back in Activated; bindShortcuts fills it from the keys of
    // m_entries.
    QString id;
    QVariantMap options;
};

// Writes one entry as the (sa{sv}) structure, so a QList<PortalShortcut> goes out as the a(sa{sv})
// list.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs a reading operator as well as a writing one, even though this code
// only sends the list.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace scrivlet

// Declared outside the namespace, as the macro requires, and before the type is registered or
// wrapped with QVariant::fromValue.
Q_DECLARE_METATYPE(scrivlet::PortalShortcut)

namespace scrivlet {

bool PortalGlobalShortcuts::isOffered(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    // Reads the interface's version property; an error reply means there is no portal or no
    // GlobalShortcuts interface, and either gives false.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Blocks for at most 2000 ms, so the caller gets its answer before it chooses a backend.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalGlobalShortcuts::PortalGlobalShortcuts(const QDBusConnection& bus) : m_bus(bus)
{
    // Both registrations must come before the first call that marshals the types, and
    // createSession already runs in this constructor.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Slots are matched by their type names, which Qt knows only once the type is registered.
    qRegisterMetaType<QDBusObjectPath>();
    // Activated is matched for every session on the portal object; onActivated drops the ones that
    // are not ours.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // The session opens asynchronously; until its Response arrives hasSession() is false, and
    // scheduleBind only records that a bind is wanted.
    createSession();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    if (hasSession()) {
        // Sent with NoBlock, so destruction does not wait on the desktop's answer.
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session.path(),
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
    }
}

QString PortalGlobalShortcuts::trigger(const Shortcut& shortcut)
{
    if (!shortcut.hasKey())
        return {};
    // A key with no keysym in the current layout gives an empty trigger, which registerShortcut
    // treats as a failure.
    const auto keysym = KeyboardLayout::current().keysym(shortcut.keyCode());
    if (!keysym)
        return {};
    // The parts always come in the order CTRL, ALT, SHIFT, LOGO, then the key's name, whatever
    // order the flags were set in.
    QStringList parts;
    const quint32 flags = shortcut.modifierFlags();
    if (flags & ModifierFlags::kCommand)
        parts << QStringLiteral("CTRL");
    if (flags & ModifierFlags::kOption)
        parts << QStringLiteral("ALT");
    if (flags & ModifierFlags::kShift)
        parts << QStringLiteral("SHIFT");
    if (flags & ModifierFlags::kControl)
        parts << QStringLiteral("LOGO");
    parts << KeyboardLayout::keysymName(*keysym);
    return parts.join(QLatin1Char('+'));
}

void PortalGlobalShortcuts::request(const QString& method, QList<QVariant> arguments,
                                    QVariantMap options,
                                    std::function<void(uint, const QVariantMap&)> done)
{
    // The request's object path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("scrivlet%1").arg(++m_nextToken);
    // The portal names request objects after the caller's unique bus name without its ':' and with
    // '.' turned into '_': ":1.42" gives "1_42", and the third request gets
    // ".../request/1_42/scrivlet3".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Each request gets its own match on its own path; onResponse removes the match after the
    // single answer.
    m_bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_pending[path] = std::move(done);
    // handle_token is what makes the portal use the path computed above.
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The reply carries only the request handle; the results come later through Response. The wait
    // is at most 5000 ms.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
    // After an error reply no Response will follow, so the match and the callback are dropped and
    // `done` never runs.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_pending.erase(path);
        m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        Log::warning(kCategory, QStringLiteral("The global-shortcuts portal refused %1: %2")
                                    .arg(method, reply.errorMessage()));
    }
}

void PortalGlobalShortcuts::onResponse(uint response, const QVariantMap& results,
                                       const QDBusMessage& message)
{
    const QString path = message.path();
    // Each request answers once, so the match is removed before anything else.
    m_bus.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    const auto it = m_pending.find(path);
    // A path with no pending callback, such as one already cleaned up after a failed call, is
    // ignored.
    if (it == m_pending.end())
        return;
    // The callback is taken out and erased before it runs, so m_pending no longer holds it,
    // whatever `done` does.
    const auto done = std::move(it->second);
    m_pending.erase(it);
    done(response, results);
}

void PortalGlobalShortcuts::createSession()
{
    QVariantMap options;
    // A fixed token is enough because each object opens only one session.
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("scrivlet"));
    request(QStringLiteral("CreateSession"), {}, options,
            [this](uint response, const QVariantMap& results) {
                // A string by the portal's documentation; some desktops send an object path.
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                const QString session = handle.canConvert<QDBusObjectPath>()
                                            ? handle.value<QDBusObjectPath>().path()
                                            : handle.toString();
                // A response other than 0 means the user cancelled or the request failed; then no
                // session exists and no shortcut is ever bound.
                if (response != 0 || session.isEmpty()) {
                    Log::warning(kCategory,
                                 QStringLiteral("The global-shortcuts portal opened no session"));
                    return;
                }
                m_session = QDBusObjectPath(session);
                // Registrations made before the session opened only set m_bindWanted; this sends
                // them now.
                if (m_bindWanted)
                    scheduleBind();
            });
}

bool PortalGlobalShortcuts::registerShortcut(const QString& id, const QString& description,
                                             const Shortcut& shortcut)
{
    const QString wanted = trigger(shortcut);
    if (wanted.isEmpty())
        return false;
    // Replaces an earlier entry for the same id. A true result only means the entry is queued,
    // since the desktop may still refuse it or choose another key.
    m_entries[id] = Entry{description, wanted};
    scheduleBind();
    return true;
}

void PortalGlobalShortcuts::unregisterShortcut(const QString& id)
{
    // Only an actual removal resends the list.
    if (m_entries.erase(id))
        scheduleBind();
}

void PortalGlobalShortcuts::scheduleBind()
{
    // Set even without a session, so that createSession's callback knows to send the list.
    m_bindWanted = true;
    // Registrations in one turn share one BindShortcuts call; for example, five registerShortcut
    // calls in a row start one timer.
    if (m_bindScheduled || !hasSession())
        return;
    m_bindScheduled = true;
    // The zero-delay timer runs on the next turn of the event loop; with `this` as its context it
    // is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        bindShortcuts();
    });
}

void PortalGlobalShortcuts::bindShortcuts()
{
    // Every call sends the whole of m_entries, so the desktop always sees the full current set.
    m_bindWanted = false;
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, entry] : m_entries) {
        QVariantMap options;
        options.insert(QStringLiteral("description"), entry.description);
        options.insert(QStringLiteral("preferred_trigger"), entry.trigger);
        shortcuts.append(PortalShortcut{id, options});
    }
    // The arguments are the session handle, the shortcut list and an empty parent-window
    // identifier; the options dict is appended by request().
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(m_session), QVariant::fromValue(shortcuts), QString()}, {},
            [](uint response, const QVariantMap&) {
                // The result is only logged; m_entries stays as it is either way.
                if (response != 0)
                    Log::info(kCategory, QStringLiteral("The global shortcuts were not confirmed"));
            });
}

void PortalGlobalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id,
                                        qulonglong, const QVariantMap&)
{
    // Activations from another session, or for an id unregistered since the last bind, are
    // dropped.
    if (session != m_session || !m_entries.count(id))
        return;
    // Signals are delivered from the event loop already; the next turn keeps the order with key
    // grabs, whose presses also run on the next turn.
    QTimer::singleShot(0, this, [this, id] {
        // Checked again because the id may have been unregistered between the signal and the
        // timer.
        if (m_entries.count(id))
            activate(id);
    });
}

} // namespace scrivlet
