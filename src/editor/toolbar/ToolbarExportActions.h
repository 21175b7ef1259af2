// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QWidget;

namespace scrivlet {

// What the editor's toolbar needs of the export actions (Upload, Email, Copy, ...), which the
// sharing layer owns: their toolbar items, which of them the user shows in the toolbar, and the
// share menu behind the toolbar's share button. The editor and the sharing layer are siblings, so
// the application installs the sharing layer's implementation with setShared; until then a
// minimal one offers no action and no menu, and the window works without them.
//
// Each action is one QAction shared by every window's toolbar; every toolbar makes a button of
// its own for it, so a second window never takes the item from the first.
//
// Main thread only.
class ToolbarExportActions : public QObject {
    Q_OBJECT
public:
    struct Item {
        // "Action" followed by the action's title: "ActionUpload", "ActionCopy", ...
        QString identifier;
        QAction* action = nullptr;
        bool showInToolbar = false;
    };

    ~ToolbarExportActions() override;

    // Every export action, in the order of the share menu (Upload, Email, Copy, Message, Tweet,
    // Post, Save, Drag).
    virtual std::vector<Item> items() const = 0;
    // Pops up the share menu at `anchor` (the share button; the pointer when null); nothing when
    // there is no menu.
    virtual void popUpShareMenu(QWidget* anchor) = 0;

    // The installed implementation, or the minimal one.
    static ToolbarExportActions& shared();
    // Installs `actions` (not owned; nullptr goes back to the minimal one).
    static void setShared(ToolbarExportActions* actions);

signals:
    // An action was shown in the toolbar or hidden from it.
    void showInToolbarChanged(const QString& identifier, bool shown);
    // Another implementation was installed: toolbars rebuild their action items.
    void replaced();
};

} // namespace scrivlet
