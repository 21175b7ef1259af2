// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace scrivlet::e2e {

// A menu a program exports over D-Bus (com.canonical.dbusmenu), read and used as a desktop's
// panel does: the tray icon's menu of a StatusNotifierItem, a window's menu bar in a global
// menu. Items are asked for afresh on each call; a menu is told it is about to show first, as
// a panel tells it, since programs fill some menus only then.
class DBusMenu {
public:
    struct Item {
        int id = 0;
        QString label; // without the mnemonic marks
        bool enabled = true;
        bool visible = true;
        bool separator = false;
        std::vector<Item> children;
    };

    DBusMenu(QString service, QString path) : m_service(std::move(service)), m_path(std::move(path))
    {
    }

    bool isValid() const { return !m_service.isEmpty() && !m_path.isEmpty(); }

    // The whole tree under the root, each submenu told it is about to show first.
    std::optional<Item> layout() const;
    // The item reached by following `labels` from the root (e.g. {"File", "Recent Uploads"}).
    std::optional<Item> find(const QStringList& labels) const;
    // The labels of the visible items under `labels`, separators left out.
    QStringList labelsUnder(const QStringList& labels) const;
    // Clicks an item, as a panel does when a person picks it; false when the program did not
    // take the click.
    bool click(int id) const;

private:
    void aboutToShow(int id) const;
    std::optional<Item> fetch(int id) const;

    QString m_service;
    QString m_path;
};

} // namespace scrivlet::e2e
