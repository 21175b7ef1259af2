// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/color/ColorPickerButton.h"
#include "editor/toolbar/ToolSizeSlider.h"

#include <QMetaObject>
#include <QPointer>
#include <QToolBar>

#include <map>

namespace scrivlet {

class Document;
class EmojiButton;
class ResizeToolbarControl;
class ToolbarButton;
class ToolbarPopUpButton;

// The toolbar of one editor window: the tool items (Arrow/Line, Text, Overlay, Shape, Pen,
// Pixelate, Crop, Emoji), the colour and size controls, the resize control, the export actions
// the user shows in the toolbar, and the share button.
//
// Qt's toolbar has no item identifiers, so this one keeps them beside its actions: every item is
// made by identifier (itemForIdentifier), the default list is worked out anew on each call (the
// shown export actions change), and export-action items come and go by identifier while the
// window is open, each inserted where the default list puts it.
//
// What the items do is the window controller's: the toolbar only reports the user's gestures
// through its signals.
class EditorToolbar : public QToolBar {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("Toolbar");
    static inline const QString flexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

    explicit EditorToolbar(QWidget* parent = nullptr);
    ~EditorToolbar() override;

    // "arrowTool" ... "emojiTool", in toolbar order.
    static QStringList toolsItemIdentifiers();
    // The identifiers of the export actions shown in the toolbar, in share-menu order.
    static QStringList actionsItemIdentifiers();
    // smallSpace, the tools, separator, color, size, smallSpace, resizeTool, the flexible space,
    // the shown actions and export.
    static QStringList defaultItemIdentifiers();

    // The identifiers of the items present, in order.
    QStringList itemIdentifiers() const;
    // Inserts the item at `index` unless one with that identifier is there; false when nothing
    // was inserted (present already, or no item of that name).
    bool insertItem(const QString& identifier, int index);
    // Removes the first item with that identifier; false when there is none.
    bool removeItem(const QString& identifier);
    // The position of the first item with that identifier, or -1.
    int indexOfItem(const QString& identifier) const;
    // The item's widget, or nullptr.
    QWidget* itemView(const QString& identifier) const;

    // For a recording: the crop and resize items are disabled with tool tips that say why. Nothing
    // changes for a picture.
    void updateForDocument(const Document& document);

    // The tool number an item stands for now (a pop-up item: its chosen variant); -1 for none.
    int toolTag(const QString& identifier) const;
    // Switches a tool item's view on or off.
    void setToolState(const QString& identifier, bool on);
    bool toolState(const QString& identifier) const;
    // Does what the tool item's key does (a click; for a pop-up, its remembered variant).
    void performToolKey(const QString& identifier);

    ToolbarPopUpButton* popUpButton(const QString& identifier) const;
    ToolbarButton* toggleButton(const QString& identifier) const;
    EmojiButton* emojiButton() const;
    ColorPickerButton* colorPickerButton() const { return m_colorPickerButton.data(); }
    ToolSizeSlider* sizeSlider() const { return m_sizeSlider.data(); }
    ResizeToolbarControl* resizeControl() const;
    ToolbarButton* shareButton() const;

signals:
    // A tool item was clicked or its key pressed; `view` is its button.
    void toolChosen(QWidget* view, int tag);
    void sizeChosen(double size);
    void colorButtonClicked(ColorPickerButton* button);
    void resizeControlPressed(QWidget* control);
    void shareButtonPressed(QWidget* button);

private:
    QWidget* makeItem(const QString& identifier);
    QWidget* makeToolItem(const QString& identifier);
    QWidget* makeToggleItem(const QString& image, int tag, const QString& label,
                            const QString& toolTip);
    QWidget* makeExportActionItem(const QString& identifier);
    void exportActionShownChanged(const QString& identifier, bool shown);
    void followExportActions();

    // Item actions in toolbar order, with their identifiers.
    std::vector<std::pair<QString, QAction*>> m_items;
    QPointer<ColorPickerButton> m_colorPickerButton;
    QPointer<ToolSizeSlider> m_sizeSlider;
    QMetaObject::Connection m_exportActionsConnection;
};

} // namespace scrivlet
