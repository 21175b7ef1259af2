// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/EditorToolbar.h"

#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/toolbar/EmojiButton.h"
#include "editor/toolbar/ResizeToolbarControl.h"
#include "editor/toolbar/ToolSizeSlider.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarEntries.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/toolbar/ToolbarImages.h"
#include "editor/toolbar/ToolbarPopUpButton.h"
#include "model/document/Document.h"
#include "model/marks/GraphicClass.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace scrivlet {

namespace {

// Item identifiers. Only smallSpace may appear more than once (insertItem), and the crop and
// resize items are looked up again later by identifier.
const QString smallSpace = QStringLiteral("smallSpace");
const QString separatorItem = QStringLiteral("separator");
const QString colorItem = QStringLiteral("color");
const QString sizeItem = QStringLiteral("size");
const QString resizeItem = QStringLiteral("resizeTool");
const QString exportItem = QStringLiteral("export");
const QString cropItem = QStringLiteral("cropTool");

// The items that offer two kinds of mark behind one button; their variants are the kinds'
// toolbar entries (ToolbarEntries) that name the item.
struct PopUpItem {
    // The item identifier that makeToolItem and isPopUpItem match against.
    const char* identifier;
    // The one-letter key equivalent given to the pop-up button.
    const char* key;
    // Passed through tr() and used as the button's accessible name.
    const char* label;
    const char* toolTip;
};

// Built once, on the first call. Toolbar order comes from toolsItemIdentifiers, not from this
// list.
const std::vector<PopUpItem>& popUpItems()
{
    static const std::vector<PopUpItem> items = {
        {"arrowTool", "a", "Arrow", "Arrow (A) - Hold to switch tool"},
        {"shapeTool", "s", "Shape", "Shape (S) - Hold to switch tool"},
        {"overlayTool", "o", "Overlay", "Overlay (O) - Hold to switch tool"},
    };
    return items;
}

// True only for arrowTool, shapeTool and overlayTool.
bool isPopUpItem(const QString& id)
{
    return std::any_of(popUpItems().begin(), popUpItems().end(),
                       [&](const PopUpItem& item) { return id == QLatin1String(item.identifier); });
}

// One variant per toolbar entry that names the item, in ToolbarEntries' order, each with its
// label, its graphic class's tool number and its image. An identifier that no entry names gives an
// empty list.
std::vector<ToolbarPopUpButton::Variant> variantsOf(const QString& id)
{
    std::vector<ToolbarPopUpButton::Variant> variants;
    for (const ToolbarEntries::Entry* entry : ToolbarEntries::forItem(id))
        variants.push_back({entry->label, entry->graphicClass->toolNumber, entry->image});
    return variants;
}

// A blank widget of fixed size, used both as the small space and as the holder of the colour
// button.
QWidget* fixedSpace(int width, int height)
{
    auto* space = new QWidget();
    space->setFixedSize(width, height);
    return space;
}

} // namespace

EditorToolbar::EditorToolbar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Each default goes in at the current end, so the toolbar ends up in default order. A repeated
    // non-space identifier is refused by insertItem.
    for (const QString& id : defaultItemIdentifiers())
        insertItem(id, int(m_items.size()));
    // Listens for single actions being shown or hidden. The old connection is dropped first, so
    // calling this again never connects the slot twice.
    followExportActions();
    // When the export actions are replaced as a whole, the old action items are removed, each
    // action now shown is inserted at its default place, and the show/hide connection is made
    // again on the new set.
    connect(&ToolbarExportActions::shared(), &ToolbarExportActions::replaced, this, [this] {
        for (const QString& id : itemIdentifiers()) {
            // Items are taken to be export actions by this prefix alone. itemIdentifiers() returns
            // a copy, so removing items inside the loop is harmless.
            if (id.startsWith(QStringLiteral("Action")))
                removeItem(id);
        }
        for (const QString& id : actionsItemIdentifiers())
            exportActionShownChanged(id, true);
        followExportActions();
    });
}

EditorToolbar::~EditorToolbar() = default;

void EditorToolbar::followExportActions()
{
    // On the first call the connection is empty, and this disconnect does nothing.
    disconnect(m_exportActionsConnection);
    m_exportActionsConnection =
        connect(&ToolbarExportActions::shared(), &ToolbarExportActions::showInToolbarChanged, this,
                &EditorToolbar::exportActionShownChanged);
}

// The fixed tools come first. Then any item named by a ToolbarEntries entry and not already listed
// is inserted just before cropTool. For entries naming X and then Y, the list goes from
// "pixelateTool, cropTool" to "pixelateTool, X, cropTool" and then to "pixelateTool, X, Y,
// cropTool". A second entry naming X adds nothing.
QStringList EditorToolbar::toolsItemIdentifiers()
{
    QStringList ids{"arrowTool", "textTool",     "overlayTool", "shapeTool",
                    "penTool",   "pixelateTool", "cropTool",    "emojiTool"};
    // A kind with an item of its own that is not in the list goes before the crop.
    for (const ToolbarEntries::Entry& entry : ToolbarEntries::all())
        if (!ids.contains(entry.item))
            ids.insert(ids.indexOf(cropItem), entry.item);
    return ids;
}

// Read fresh from the shared export actions on every call, so the result follows the current
// show-in-toolbar choices.
QStringList EditorToolbar::actionsItemIdentifiers()
{
    QStringList ids;
    for (const ToolbarExportActions::Item& item : ToolbarExportActions::shared().items()) {
        if (item.showInToolbar)
            ids << item.identifier;
    }
    return ids;
}

// Worked out anew on every call. With the eight fixed tools and no extra ones, the first shown
// action lands at index 15: smallSpace 0, tools 1–8, separator 9, color 10, size 11, smallSpace
// 12, resize 13, flexible space 14.
QStringList EditorToolbar::defaultItemIdentifiers()
{
    QStringList ids{smallSpace};
    ids << toolsItemIdentifiers();
    ids << separatorItem << colorItem << sizeItem << smallSpace << resizeItem << flexibleSpace;
    ids << actionsItemIdentifiers();
    ids << exportItem;
    return ids;
}

QStringList EditorToolbar::itemIdentifiers() const
{
    QStringList ids;
    for (const auto& [id, action] : m_items)
        ids << id;
    return ids;
}

// A linear scan. Where small spaces repeat, the first one wins.
int EditorToolbar::indexOfItem(const QString& id) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first == id)
            return int(i);
    }
    return -1;
}

// widgetForAction maps the toolbar's widget action back to the widget that makeItem built.
QWidget* EditorToolbar::itemView(const QString& id) const
{
    const int index = indexOfItem(id);
    return index < 0 ? nullptr : widgetForAction(m_items[size_t(index)].second);
}

bool EditorToolbar::insertItem(const QString& id, int index)
{
    // Spaces may repeat; every other item is there once.
    if (id != smallSpace && indexOfItem(id) >= 0)
        return false;
    QWidget* view = makeItem(id);
    if (view == nullptr)
        return false;
    // The clamp keeps an index taken from the default list in range on a shorter toolbar. For
    // example, index 15 on a toolbar of 10 items appends at 10.
    index = std::clamp(index, 0, int(m_items.size()));
    // A null `before` makes insertWidget append at the end.
    QAction* before = index < int(m_items.size()) ? m_items[size_t(index)].second : nullptr;
    QAction* action = insertWidget(before, view);
    // m_items stays parallel to the widget actions this class inserts, so an index into it is a
    // toolbar position.
    m_items.insert(m_items.begin() + index, {id, action});
    return true;
}

bool EditorToolbar::removeItem(const QString& id)
{
    const int index = indexOfItem(id);
    if (index < 0)
        return false;
    QAction* action = m_items[size_t(index)].second;
    m_items.erase(m_items.begin() + index);
    removeAction(action);
    // The toolbar's widget action owns the item's widget and takes it along.
    delete action;
    return true;
}

// Hiding removes the item. Showing inserts it, and insertItem refuses when the item is already
// there.
void EditorToolbar::exportActionShownChanged(const QString& id, bool shown)
{
    if (!shown) {
        removeItem(id);
        return;
    }
    // Where the freshly computed default list puts it (that list contains it already).
    insertItem(id, int(defaultItemIdentifiers().indexOf(id)));
}

// Tools are tried first, then the fixed kinds. Any other identifier is treated as an export
// action, and a null result makes insertItem add nothing.
QWidget* EditorToolbar::makeItem(const QString& id)
{
    if (toolsItemIdentifiers().contains(id))
        return makeToolItem(id);
    if (id == exportItem) {
        auto* share = new ToolbarButton(ToolbarButton::Kind::Momentary);
        share->setImageName(QStringLiteral("Toolbar Export"));
        share->setToolTip(tr("Share"));
        share->setAccessibleName(tr("Share"));
        // The menu opens on the press, as a menu button's does.
        connect(share, &QAbstractButton::pressed, this, [this, share] {
            // The button is drawn released before the signal reaches whoever opens the menu.
            share->setDown(false);
            emit shareButtonPressed(share);
        });
        return share;
    }
    if (id == resizeItem) {
        auto* resize = new ResizeToolbarControl();
        resize->setToolTip(tr("Resize Image"));
        resize->setAccessibleName(tr("Resize Image"));
        connect(resize, &ResizeToolbarControl::pressed, this,
                [this, resize] { emit resizeControlPressed(resize); });
        return resize;
    }
    if (id == smallSpace)
        return fixedSpace(8, 28);
    if (id == separatorItem) {
        auto* separator = new QLabel();
        const QImage image =
            ToolbarImages::image(QStringLiteral("Toolbar Separator"), devicePixelRatioF());
        separator->setPixmap(QPixmap::fromImage(image));
        separator->setFixedSize(ToolbarImages::pointSize(QStringLiteral("Toolbar Separator")));
        return separator;
    }
    if (id == colorItem) {
        // The button sits at (6, 3) inside a 36 × 26 holder. The tool tip is set on the holder,
        // and the accessible name on the button.
        QWidget* holder = fixedSpace(36, 26);
        // Only the latest colour button is kept here; insertItem's refusal of repeats keeps it to
        // one.
        m_colorPickerButton = new ColorPickerButton(holder);
        m_colorPickerButton->move(6, 3);
        holder->setToolTip(tr("Color"));
        m_colorPickerButton->setAccessibleName(tr("Color"));
        connect(m_colorPickerButton, &QAbstractButton::clicked, this,
                [this] { emit colorButtonClicked(m_colorPickerButton); });
        return holder;
    }
    if (id == sizeItem) {
        m_sizeSlider = new ToolSizeSlider();
        m_sizeSlider->setToolTip(tr("Tool Size"));
        m_sizeSlider->setAccessibleName(tr("Tool Size"));
        connect(m_sizeSlider, &ToolSizeSlider::actionSent, this,
                [this](ToolSizeSlider* s) { emit sizeChosen(double(s->value())); });
        return m_sizeSlider;
    }
    // In a horizontal toolbar this takes all the spare width, so the shown actions and the share
    // button sit at the far end.
    if (id == flexibleSpace) {
        auto* space = new QWidget();
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    }
    return makeExportActionItem(id);
}

QWidget* EditorToolbar::makeToolItem(const QString& id)
{
    for (const PopUpItem& item : popUpItems()) {
        if (id != QLatin1String(item.identifier))
            continue;
        auto* button = new ToolbarPopUpButton();
        button->setKeyEquivalent(QString::fromLatin1(item.key));
        // The item's identifier goes along with its variants. The button's tag is its chosen
        // variant's tool number, which toolChosen reports.
        button->setVariants(variantsOf(id), id);
        button->setToolTip(tr(item.toolTip));
        button->setAccessibleName(tr(item.label));
        connect(button, &ToolbarPopUpButton::actionSent, this,
                [this](ToolbarPopUpButton* sender) { emit toolChosen(sender, sender->tag()); });
        return button;
    }
    // The crop button's tag is the crop tool's number, not a graphic class's.
    if (id == cropItem)
        return makeToggleItem(QStringLiteral("Toolbar Crop"), toolNumber(Tool::Crop), tr("Crop"),
                              tr("Crop (C)"));
    if (const auto entries = ToolbarEntries::forItem(id); !entries.empty() && !isPopUpItem(id)) {
        // Only the first entry is used; any further entry naming the same item gets no button of
        // its own.
        const ToolbarEntries::Entry& entry = *entries.front();
        return makeToggleItem(entry.image, entry.graphicClass->toolNumber,
                              tr(qPrintable(entry.label)), tr(qPrintable(entry.toolTip)));
    }
    // The emoji button acts by itself.
    auto* emoji = new EmojiButton();
    emoji->setToolTip(tr("Emoji"));
    emoji->setAccessibleName(tr("Emoji"));
    return emoji;
}

QWidget* EditorToolbar::makeToggleItem(const QString& image, int tag, const QString& label,
                                       const QString& toolTip)
{
    auto* button = new ToolbarButton(ToolbarButton::Kind::Toggle);
    button->setImageName(image);
    // The tag travels with toolChosen and answers toolTag.
    button->setTag(tag);
    button->setToolTip(toolTip);
    button->setAccessibleName(label);
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { emit toolChosen(button, button->tag()); });
    return button;
}

// The shared action is found by identifier. An item without an action gives null, so no button is
// made.
QWidget* EditorToolbar::makeExportActionItem(const QString& id)
{
    for (const ToolbarExportActions::Item& item : ToolbarExportActions::shared().items()) {
        if (item.identifier != id || item.action == nullptr)
            continue;
        // One shared action; a button of this toolbar's own.
        auto* button = new QToolButton();
        button->setDefaultAction(item.action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(ToolbarButton::itemSize);
        // The shared action is switched on whenever a toolbar builds a button for it.
        item.action->setEnabled(true);
        return button;
    }
    return nullptr;
}

// Only a video document changes anything, and the items are only disabled here, never enabled
// again.
void EditorToolbar::updateForDocument(const Document& document)
{
    if (document.documentType() != DocumentType::Video)
        return;
    if (QWidget* crop = itemView(cropItem)) {
        crop->setEnabled(false);
        crop->setToolTip(tr("Cropping videos is coming soon!"));
    }
    if (QWidget* resize = itemView(resizeItem)) {
        resize->setEnabled(false);
        resize->setToolTip(tr("Resizing videos is coming soon!"));
    }
}

// qobject_cast gives null when the item is absent or of another class.
ToolbarPopUpButton* EditorToolbar::popUpButton(const QString& id) const
{
    return qobject_cast<ToolbarPopUpButton*>(itemView(id));
}

ToolbarButton* EditorToolbar::toggleButton(const QString& id) const
{
    // This also answers for the emoji item, since EmojiButton is a ToolbarButton.
    return qobject_cast<ToolbarButton*>(itemView(id));
}

EmojiButton* EditorToolbar::emojiButton() const
{
    return qobject_cast<EmojiButton*>(itemView(QStringLiteral("emojiTool")));
}

ResizeToolbarControl* EditorToolbar::resizeControl() const
{
    return qobject_cast<ResizeToolbarControl*>(itemView(resizeItem));
}

ToolbarButton* EditorToolbar::shareButton() const
{
    return qobject_cast<ToolbarButton*>(itemView(exportItem));
}

// The pop-up check comes first. The colour, size, resize and share items, and absent ones, give
// -1.
int EditorToolbar::toolTag(const QString& id) const
{
    if (const auto* popUp = popUpButton(id))
        return popUp->tag();
    if (const auto* button = toggleButton(id))
        return button->tag();
    return -1;
}

// Items that are neither pop-ups nor toolbar buttons are left as they are.
void EditorToolbar::setToolState(const QString& id, bool on)
{
    if (auto* popUp = popUpButton(id))
        popUp->setState(on);
    else if (auto* button = toggleButton(id))
        button->setState(on);
}

bool EditorToolbar::toolState(const QString& id) const
{
    if (const auto* popUp = popUpButton(id))
        return popUp->state();
    if (const auto* button = toggleButton(id))
        return button->state();
    return false;
}

// A pop-up sends its remembered variant. A toggle button clicks only when enabled, so the crop key
// does nothing on a recording, whose crop item updateForDocument has disabled.
void EditorToolbar::performToolKey(const QString& id)
{
    if (auto* popUp = popUpButton(id)) {
        popUp->sendAction();
        return;
    }
    // EmojiButton is a ToolbarButton too; its item has no key.
    if (auto* button = toggleButton(id);
        button && button->kind() == ToolbarButton::Kind::Toggle && button->isEnabled())
        button->click();
}

} // namespace scrivlet
