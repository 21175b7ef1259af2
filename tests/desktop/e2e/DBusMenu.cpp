// SPDX-License-Identifier: GPL-3.0-or-later
#include "DBusMenu.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QRegularExpression>

#include <functional>

namespace scrivlet::e2e {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
// Each blocking call below waits at most this long; a program that does not answer in time yields
// an error reply, which fetch and click treat as failure.
constexpr int kCallMs = 10000;

// One (ia{sv}av) layout node.
DBusMenu::Item readItem(const QDBusArgument& argument)
{
    DBusMenu::Item item;
    QVariantMap properties;
    argument.beginStructure();
    argument >> item.id >> properties;
    argument.beginArray();
    // Each child arrives wrapped in a variant that holds another (ia{sv}av) structure, so the tree
    // is read depth first by recursion.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(readItem(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    item.label = properties.value(QStringLiteral("label")).toString();
    // Drops each underscore not followed by another: "_File" becomes "File", and in "a__b" only
    // the second underscore goes, leaving "a_b".
    item.label.remove(QRegularExpression(QStringLiteral("_(?!_)")));
    // An absent enabled or visible property counts as true, and an absent type counts as a plain
    // item.
    item.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    item.visible = properties.value(QStringLiteral("visible"), true).toBool();
    item.separator = properties.value(QStringLiteral("type")).toString() == u"separator";
    return item;
}

const DBusMenu::Item* child(const DBusMenu::Item& item, const QString& label)
{
    // Only visible items match, by exact label with the marks already removed; the first of
    // several equal labels wins.
    for (const DBusMenu::Item& c : item.children) {
        if (c.visible && c.label == label)
            return &c;
    }
    return nullptr;
}

} // namespace

std::optional<DBusMenu::Item> DBusMenu::fetch(int id) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, kInterface, QStringLiteral("GetLayout"));
    // Parent id, a recursion depth of -1 for every level below it, and an empty property list,
    // which asks for all properties.
    call << id << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
    // The reply carries a revision first and the layout second, so fewer than two arguments means
    // no layout.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return readItem(reply.arguments().at(1).value<QDBusArgument>());
}

void DBusMenu::aboutToShow(int id) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, m_path, kInterface,
                                                       QStringLiteral("AboutToShow"));
    call << id;
    // The reply is not looked at: a program that fills its menus up front is still read the same
    // way.
    QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
}

std::optional<DBusMenu::Item> DBusMenu::layout() const
{
    // Each level is told before it is read, so what it adds as it opens is there.
    aboutToShow(0);
    std::optional<Item> root = fetch(0);
    if (!root)
        return std::nullopt;
    // Whether any submenu was told; if none was, the first fetch is already complete and no second
    // call is made.
    bool told = false;
    const std::function<void(const Item&)> tell = [&](const Item& item) {
        for (const Item& c : item.children) {
            // Only items that came back with children are told, depth first, before one fresh
            // fetch of the whole tree.
            if (!c.children.empty()) {
                aboutToShow(c.id);
                told = true;
            }
            tell(c);
        }
    };
    tell(*root);
    return told ? fetch(0) : root;
}

std::optional<DBusMenu::Item> DBusMenu::find(const QStringList& labels) const
{
    std::optional<Item> root = layout();
    if (!root)
        return std::nullopt;
    // An empty list of labels yields the root itself.
    const Item* at = &*root;
    for (const QString& label : labels) {
        at = child(*at, label);
        if (!at)
            return std::nullopt;
    }
    return *at;
}

QStringList DBusMenu::labelsUnder(const QStringList& labels) const
{
    QStringList out;
    if (const std::optional<Item> item = find(labels)) {
        for (const Item& c : item->children) {
            if (c.visible && !c.separator)
                out << c.label;
        }
    }
    return out;
}

bool DBusMenu::click(int id) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, m_path, kInterface, QStringLiteral("Event"));
    // The Event call takes the item id, the event name, a variant payload (an empty string here)
    // and a timestamp in seconds.
    call << id << QStringLiteral("clicked")
         << QVariant::fromValue(QDBusVariant(QVariant(QString())))
         << uint(QDateTime::currentSecsSinceEpoch());
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
    // An error reply or a timeout counts as the click not taken.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace scrivlet::e2e
