// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QPointer>

class QAction;
class QMenu;

namespace scrivlet {

class HistoryManager;

// Keeps one menu filled with the recent uploads: an item per upload (newest first) that opens
// its link, a separator and "Clear Menu"; or a disabled "No uploads". Filled at once and after
// every change of the list.
class UploadsMenuController {
public:
    // Fills `menu` from the program's list.
    explicit UploadsMenuController(QMenu* menu);
    UploadsMenuController(QMenu* menu, HistoryManager& manager);
    ~UploadsMenuController();
    UploadsMenuController(const UploadsMenuController&) = delete;
    UploadsMenuController& operator=(const UploadsMenuController&) = delete;

    QMenu* menu() const { return m_menu; }

    void updateRecenUploadMenuItems();
    // Empties the list.
    void clearMenu();
    // Opens the link `item` carries, when it is a web link.
    void openLink(const QAction* item);

    // "&" doubled, so a file name shows as it is rather than with a mnemonic.
    static QString menuText(const QString& text);

private:
    QPointer<QMenu> m_menu;
    HistoryManager& m_manager;
    Observation m_observation;
};

} // namespace scrivlet
