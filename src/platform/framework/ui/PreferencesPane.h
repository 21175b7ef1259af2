// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace scrivlet {

// One page of the preferences window, with what its toolbar button shows. Panes of several layers
// (the application's own, the sharing layer's Services pane) meet the window through this.
class PreferencesPane {
public:
    virtual ~PreferencesPane() = default;

    // A name that stays the same from run to run ("GeneralPreferences").
    virtual QString identifier() const = 0;
    // The toolbar button's picture and word.
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
    // The page the window shows while the pane is chosen.
    virtual QWidget* view() = 0;
};

} // namespace scrivlet
