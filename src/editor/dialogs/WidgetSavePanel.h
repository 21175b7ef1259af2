// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/SavePanel.h"

#include <QString>

#include <vector>

namespace scrivlet {

// The save sheet as a file dialog, opened window-modal on the document's window so the rest of
// the program stays usable. The formats are the dialog's name filters, in the order given
// ("PNG (*.png)", "JPG (*.jpg)"), with the current one selected; picking another filter changes
// the extension the dialog adds and tells the panel's formatChanged. The name is proposed
// without its extension. A typed name that ends in an extension of one of the formats ("x.jpg")
// is saved as that format, whichever filter is chosen; any other name gets the chosen format's
// extension added.
//
// The desktop's own dialogs (portal or native) take no extra controls, so the format is chosen
// with the name filters rather than a menu of our own.
class WidgetSavePanel final : public SavePanelPresenter {
public:
    void present(QObject* window, const SavePanel& panel, Answer answer) override;

    // "PNG (*.png)".
    static QString nameFilter(const SavePanelFormat& format);
    // `path` with "." and the format's extension added, unless its name already ends in it or in
    // one of its other extensions (in any case).
    static QString withExtension(const QString& path, const SavePanelFormat& format);

    struct Choice {
        QString filePath;
        size_t format = 0;
    };
    // What `path` is saved as when the filter of format `chosen` is selected: the format its
    // extension names, or else `chosen` with its extension added. `formats` is not empty.
    static Choice fileForName(const QString& path, const std::vector<SavePanelFormat>& formats,
                              size_t chosen);
};

} // namespace scrivlet
