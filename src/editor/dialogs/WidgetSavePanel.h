// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ui/SavePanel.h"

#include <QString>

namespace scrivlet {

// The save sheet as a file dialog, opened window-modal on the document's window so the rest of
// the program stays usable. The formats are the dialog's name filters, in the order given
// ("PNG (*.png)", "JPG (*.jpg)"), with the current one selected; picking another filter changes
// the extension the dialog adds and tells the panel's formatChanged. The name is proposed
// without its extension; the chosen format's extension is added to a typed name that lacks it.
//
// The desktop's own dialogs (portal or native) take no extra controls, so the format is chosen
// with the name filters rather than a menu of our own.
class WidgetSavePanel final : public SavePanelPresenter {
public:
    void present(QObject* window, const SavePanel& panel, Answer answer) override;

    // "PNG (*.png)".
    static QString nameFilter(const SavePanelFormat& format);
    // `path` with "." and the format's extension added, unless its name already ends in them
    // (in any case).
    static QString withExtension(const QString& path, const SavePanelFormat& format);
};

} // namespace scrivlet
