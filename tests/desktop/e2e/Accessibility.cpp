// SPDX-License-Identifier: GPL-3.0-or-later
#include "Accessibility.h"

#include "../platform/DesktopTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <utility>
#include <vector>

namespace scrivlet::e2e {

namespace {

// The session bus leads to the accessibility bus through these names. On that bus, the registry's
// root lists the programs that expose accessibles.
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The AT-SPI roles of a message box, and of a dialog holding one.
constexpr uint kRoleAlert = 2;
constexpr uint kRoleDialog = 16;
// Deep enough for a message box inside its window; bounds a tree that points back at itself.
constexpr int kDepth = 12;
// Every D-Bus call waits at most five seconds. Starting the launcher and waiting for its bus each
// get twenty.
constexpr int kCallMs = 5000;
constexpr int kStartMs = 20000;
// The test's own connection to the accessibility bus.
const QString kConnection = QStringLiteral("journey-a11y");
const QString kLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// An accessible's reference: the bus name of its program and its object path.
using Reference = std::pair<QString, QString>;

// Unpacks a reply holding an array of (bus name, object path) structures into pairs. An error
// reply, or a reply with no arguments, gives an empty list, which callers treat as having no
// children.
std::vector<Reference> referencesIn(const QDBusMessage& reply)
{
    std::vector<Reference> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        out.emplace_back(service, path.path());
    }
    argument.endArray();
    return out;
}

} // namespace

// The named connection is dropped only if enable got far enough to open it. The launcher is then
// asked to end, and is killed if it has not ended within the call timeout.
Accessibility::~Accessibility()
{
    if (m_connected)
        QDBusConnection::disconnectFromBus(kConnection);
    // The launcher ends the bus it started, and the registry goes with the bus.
    if (m_launcher.state() != QProcess::NotRunning) {
        m_launcher.terminate();
        if (!m_launcher.waitForFinished(kCallMs)) {
            m_launcher.kill();
            m_launcher.waitForFinished();
        }
    }
}

// Starts the launcher and waits for its bus name on the session bus. It then turns accessibility
// on through the IsEnabled property, asks for the private bus's address and connects to it under a
// fixed name. Each step needs the one before it. A failing step leaves its reason in m_error and
// returns false.
bool Accessibility::enable()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(kLauncher,
                     {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    if (!m_launcher.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("cannot start ") + kLauncher + QStringLiteral(": ") +
                  m_launcher.errorString();
        return false;
    }
    if (!test::waitUntil([&] { return session.interface()->isServiceRegistered(kBusService); },
                         kStartMs)) {
        m_error = QStringLiteral("the accessibility bus did not come");
        return false;
    }
    QDBusMessage set =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = session.call(set, QDBus::Block, kCallMs);
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("the session has no accessibility bus: ") + enabled.errorMessage();
        return false;
    }
    const QDBusReply<QString> address =
        session.call(QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                    QStringLiteral("GetAddress")),
                     QDBus::Block, kCallMs);
    if (!address.isValid() || address.value().isEmpty()) {
        m_error =
            QStringLiteral("the accessibility bus has no address: ") + address.error().message();
        return false;
    }
    const QDBusConnection bus = QDBusConnection::connectToBus(address.value(), kConnection);
    // The flag is set before the connection is checked, so the destructor also releases a named
    // connection that failed to connect.
    m_connected = true;
    if (!bus.isConnected()) {
        m_error =
            QStringLiteral("cannot connect to the accessibility bus: ") + bus.lastError().message();
        return false;
    }
    return true;
}

// Asks the registry root for its children, one per program, and returns the bus name whose process
// id equals pid. When no process matches, or the call fails, the result is an empty string.
QString Accessibility::serviceOf(qint64 pid)
{
    const QDBusConnection bus(kConnection);
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(kRegistry, kRoot, kAccessible,
                                                QStringLiteral("GetChildren")),
                 QDBus::Block, kCallMs);
    for (const auto& [service, path] : referencesIn(reply)) {
        const QDBusReply<uint> owner = bus.interface()->servicePid(service);
        if (owner.isValid() && qint64(owner.value()) == pid)
            return service;
    }
    return {};
}

QStringList Accessibility::alertTexts(qint64 pid)
{
    // Without a connection from enable, no texts are returned.
    if (!m_connected)
        return {};
    const QString service = serviceOf(pid);
    if (service.isEmpty())
        return {};
    QStringList names;
    collect(service, kRoot, false, 0, &names);
    return names;
}

// Walks the tree depth first. Below a node with the alert role, every node counts as inside the
// alert. Names are gathered from those nodes, but not from alert or dialog nodes themselves. For
// an alert holding a label "Saved" and a button "OK", names gets "Saved" and then "OK". Empty
// names are skipped.
void Accessibility::collect(const QString& service, const QString& path, bool inAlert, int depth,
                            QStringList* names)
{
    // The depth bound also ends a walk through a tree that points back at itself.
    if (depth > kDepth)
        return;
    const QDBusConnection bus(kConnection);
    const QDBusReply<uint> role = bus.call(
        QDBusMessage::createMethodCall(service, path, kAccessible, QStringLiteral("GetRole")),
        QDBus::Block, kCallMs);
    const bool alert = inAlert || (role.isValid() && role.value() == kRoleAlert);
    if (alert && role.isValid() && role.value() != kRoleAlert && role.value() != kRoleDialog) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, path, kProperties, QStringLiteral("Get"));
        get << kAccessible << QStringLiteral("Name");
        const QDBusReply<QDBusVariant> name = bus.call(get, QDBus::Block, kCallMs);
        if (name.isValid() && !name.value().variant().toString().isEmpty())
            names->append(name.value().variant().toString());
    }
    const QDBusMessage children = bus.call(
        QDBusMessage::createMethodCall(service, path, kAccessible, QStringLiteral("GetChildren")),
        QDBus::Block, kCallMs);
    // A child reference with an empty bus name is looked up in the parent's program.
    for (const auto& [childService, childPath] : referencesIn(children))
        collect(childService.isEmpty() ? service : childService, childPath, alert, depth + 1,
                names);
}

} // namespace scrivlet::e2e
