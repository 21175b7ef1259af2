// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace scrivlet {

// One format the user may save as: its name in the format menu ("PNG"), the type identifier it
// stands for ("public.png"), the extension its files get ("png") and any other extension its
// files are known by ("jpeg" beside "jpg"). A name typed with one of these extensions picks the
// format.
struct SavePanelFormat {
    QString name;
    QString type;
    QString extension;
    QStringList otherExtensions;
};

// A save sheet to put on a window: the title, the name proposed (without extension), the
// formats in the order they are offered, the one selected at first, and whom to tell when the
// user picks another. Other file types are not offered.
struct SavePanel {
    QString title;
    QString name;
    std::vector<SavePanelFormat> formats;
    size_t selectedFormat = 0;
    // Called with the index of the format the user picked while the sheet is up.
    std::function<void(size_t index)> formatChanged;
};

// What the sheet ended with: the file to write and the type of the format chosen, or nothing
// (cancelled).
struct SavePanelResult {
    bool accepted = false;
    // Absolute path; its name carries an extension of the chosen format.
    QString filePath;
    QString type;
};

// Shows save sheets. The model asks through this so it never touches widgets; the editor
// installs the file-dialog presenter at start-up and tests install one that answers as they
// choose.
class SavePanelPresenter {
public:
    using Answer = std::function<void(const SavePanelResult& result)>;

    virtual ~SavePanelPresenter() = default;

    // Shows `panel` attached to `window` (a top-level widget, or nullptr for none) without
    // blocking, and calls `answer` once when the user saves or cancels.
    virtual void present(QObject* window, const SavePanel& panel, Answer answer) = 0;

    // The installed presenter, or nullptr.
    static SavePanelPresenter* shared();
    // Installs `presenter` (not owned; nullptr removes it).
    static void setShared(SavePanelPresenter* presenter);
};

} // namespace scrivlet
