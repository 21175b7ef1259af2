// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/WindowController.h"

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/color/ColorPanel.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/WindowSizing.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/share/ShareActions.h"
#include "editor/toolbar/EmojiButton.h"
#include "editor/toolbar/ResizeToolbarControl.h"
#include "editor/toolbar/ToolSizeSlider.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/window/MarkValues.h"
#include "editor/window/RatingPrompt.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/Text.h"
#include "platform/base/core/Log.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace scrivlet {

namespace {

// Identifier of the emoji tool item; setCurrentTool switches this item off on every tool change,
// even when its tag matches the new tool.
const QString emojiItem = QStringLiteral("emojiTool");
// Action name of the undo group resizeImage records, so the Undo and Redo menu items name that
// step after it.
const QString scaleActionName = QStringLiteral("Scale");

// windowDidLoad sets the minimum size to minimumWidth + widthPerAction × export actions, by
// minimumHeight; with 3 actions that is 545 + 45 × 3 = 680 by 310.
constexpr int minimumWidth = 545;
constexpr int widthPerAction = 45;
constexpr int minimumHeight = 310;

// Passes "nil" as the class name for a null object, so logging a missing canvas or focus widget
// never calls metaObject() on null.
QString describe(const QObject* object)
{
    return Log::describe(object ? object->metaObject()->className() : "nil", object);
}

} // namespace

// The overlay controller has this controller as its QObject parent, so Qt deletes it with the
// controller; the share actions get a reference to this controller and are owned through the
// unique_ptr.
WindowController::WindowController(QObject* parent)
    : QObject(parent), m_overlayViewController(new OverlayViewController(this)),
      m_shareActions(std::make_unique<ShareActions>(*this))
{
}

WindowController::~WindowController()
{
    // Any colour panel session still open is committed first, so colours picked in the panel are
    // recorded before the controller goes.
    Log::debug(editorLogs::category, logs::dealloc(describe(this)));
    if (m_colorViewController)
        m_colorViewController->commitPanelSession();
    // The popover's parent is the window or a button, not this controller, so it is deleted here;
    // the QPointer gives null if it is already gone, and deleting null does nothing.
    delete m_colorPopover.data();
    // The share actions hold a reference to this controller, so they are destroyed here while
    // every other member is still alive.
    m_shareActions.reset();
}

View* WindowController::canvasView() const
{
    // Null until a content controller is set and it has a canvas controller.
    if (!m_contentViewController || !m_contentViewController->canvasViewController())
        return nullptr;
    return m_contentViewController->canvasViewController()->canvasView();
}

// ---- Set-up

void WindowController::setToolbar(EditorToolbar* toolbar)
{
    // Stored before the null check, so passing null detaches the toolbar: updateControls,
    // changeTool and toolView then do nothing.
    m_toolbar = toolbar;
    if (!toolbar)
        return;
    // The int the toolbar sends is ignored; changeTool finds the tool by matching the view against
    // the toolbar's item views.
    connect(toolbar, &EditorToolbar::toolChosen, this,
            [this](QWidget* view, int) { changeTool(view); });
    connect(toolbar, &EditorToolbar::sizeChosen, this, &WindowController::changeGraphicsSize);
    connect(toolbar, &EditorToolbar::colorButtonClicked, this,
            [this](ColorPickerButton* button) { showColorPopover(button); });
    connect(toolbar, &EditorToolbar::resizeControlPressed, this, &WindowController::showResizeMenu);
    connect(toolbar, &EditorToolbar::shareButtonPressed, this, &WindowController::showShareMenu);
    if (EmojiButton* emoji = toolbar->emojiButton())
        emoji->setNotificationObject(this);
    if (ResizeToolbarControl* resize = toolbar->resizeControl()) {
        // Through the QPointer the provider returns nullptr once the controller is deleted, and
        // also while there is no document or its document has no image.
        resize->setImageProvider([self = QPointer<WindowController>(this)]() -> const Image* {
            // The toolbar may outlive the controller by a turn (its window is deleted later).
            return self && self->m_document ? self->m_document->image() : nullptr;
        });
    }
}

void WindowController::windowDidLoad()
{
    if (m_window) {
        // Counted once: showing or hiding an action later leaves it.
        const int actions = int(EditorToolbar::actionsItemIdentifiers().size());
        m_window->setMinimumSize(minimumWidth + widthPerAction * actions, minimumHeight);
        m_window->setMouseTracking(true);
    }
    // An empty selection also runs updateControls and posts the selection change, so the toolbar
    // shows the saved defaults from the start.
    setSelectionIndexes({});
    if (!m_toolbar)
        return;
    // The Arrow button's tag picks the tool; if that tool is already current (Arrow at
    // construction), setCurrentTool posts nothing, but the button is still switched on.
    if (QWidget* arrow = toolView(QStringLiteral("arrowTool"))) {
        m_toolbar->setToolState(QStringLiteral("arrowTool"), true);
        changeTool(arrow);
    }
}

void WindowController::setTitleHandler(std::function<void(const QString&)> handler)
{
    m_titleHandler = std::move(handler);
    // Called at once, so the handler gets the current name when a document is already set; the
    // order of setTitleHandler and setDocument therefore does not matter.
    syncTitle();
}

void WindowController::setDocument(Document* document)
{
    // When the document is cleared, the panel session is committed while m_document still names
    // the old document.
    if (document == nullptr && m_colorViewController)
        m_colorViewController->commitPanelSession();
    // Set before the content area binds, so what the canvas asks of the window while binding
    // already names the document.
    m_document = document;
    m_shareActions->setDocument(document);
    if (m_contentViewController)
        m_contentViewController->setDocument(document);
    Log::debug(editorLogs::category,
               QStringLiteral("setDocument: ") + (document ? document->displayName() : "nil"));
    // The old document stops being followed here; for null this is the last step, and the toolbar,
    // window size and title keep their last state.
    observeDocument(document);
    if (document == nullptr)
        return;
    if (m_toolbar) {
        // The toolbar adapts to the document before the window is sized and titled.
        m_toolbar->updateForDocument(*document);
        // A document saved at another scale shows that scale from the start.
        if (ResizeToolbarControl* resize = m_toolbar->resizeControl(); resize && document->image())
            resize->setScale(document->image()->scale());
    }
    resizeWindowToContent();
    syncTitle();
    updateControls();
    // The zero-delay call runs after the current event is handled. It is tied to this controller,
    // so Qt drops it if the controller is deleted first. The QPointer passes nullptr, not a
    // dangling pointer, if the window is deleted meanwhile.
    QPointer<QWidget> window = m_window;
    QTimer::singleShot(0, this, [window] { RatingPrompt::countOpeningOrAsk(window.data()); });
    // The window is raised and activated only when no window of the application is active, so a
    // window the user is working in keeps focus.
    if (m_window && QApplication::activeWindow() == nullptr) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void WindowController::resizeWindowToContent()
{
    // Needs both the window and the content area; without either the window keeps its size.
    if (!m_window || !m_contentViewController)
        return;
    // The window's height outside its content (title, toolbar) counts, so the layout places them
    // first, also while the window is not shown yet.
    if (QLayout* layout = m_window->layout())
        layout->activate();
    // The content area's wished-for size is passed together with its view; WindowSizing turns it
    // into the window's size.
    WindowSizing::resizeForContentSize(*m_window, m_contentViewController->desiredContentSize(),
                                       m_contentViewController->view());
}

void WindowController::observeDocument(Document* document)
{
    // The previous document's tokens and filename observation are released first; for null nothing
    // new is observed.
    m_documentTokens.clear();
    m_filenameObservation.reset();
    if (document == nullptr)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name :
         {UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification}) {
        m_documentTokens.push_back(
            center.observe(name, &document->undoManager(), [this](const Notification&) {
                updateControls();
                ResponderChain::shared().revalidate();
            }));
    }
    // Undo and Redo, their titles and their keys follow every step the history gains (a key
    // bound to a disabled item does nothing).
    m_documentTokens.push_back(
        center.observe(UndoManager::didCloseGroupNotification, &document->undoManager(),
                       [](const Notification&) { ResponderChain::shared().revalidate(); }));
    // A document without export settings has its title set only when it is set, not on later
    // filename changes.
    if (Export* exportSettings = document->exportSettings()) {
        m_filenameObservation =
            exportSettings->observe(keys::exportFilename, [this](const Change& c) {
                // The notice sent before the change is skipped, so the title is read only once the
                // new filename is stored.
                if (!c.isPrior)
                    syncTitle();
            });
    }
}

void WindowController::syncTitle()
{
    // Does nothing until both a handler and a document exist.
    if (m_titleHandler && m_document)
        m_titleHandler(m_document->displayName());
}

void WindowController::windowWillClose()
{
    // A line of 40 '#' frames the close log block.
    const QString row(40, QLatin1Char('#'));
    Log::debug(editorLogs::category, row);
    Log::debug(editorLogs::category, QStringLiteral("windowWillClose: ") +
                                         (m_window ? m_window->windowTitle() : QString()));
    Log::debug(editorLogs::category,
               QStringLiteral("canvasView: ") + describe(dynamic_cast<QObject*>(canvasView())));
    Log::debug(editorLogs::category,
               QStringLiteral("firstResponder ") + describe(QApplication::focusWidget()));
    Log::debug(editorLogs::category, row);
    // The popover and the shared colour panel are closed as the window goes.
    if (m_colorPopover)
        m_colorPopover->close();
    // Checked first, so shared() is reached only when a panel already exists.
    if (ColorPanel::exists())
        ColorPanel::shared().close();
}

ContentViewController* WindowController::contentViewController() const
{
    return m_contentViewController.data();
}

UndoManager* WindowController::undoManager() const
{
    // Null without a document.
    return m_document != nullptr ? &m_document->undoManager() : nullptr;
}

void WindowController::setContentViewController(ContentViewController* controller)
{
    // Not owned: the QPointer reads null once the content controller is deleted.
    m_contentViewController = controller;
    // The content controller is given this controller back.
    if (controller)
        controller->setWindowController(this);
}

QWidget* WindowController::window() const
{
    return m_window.data();
}

void WindowController::setWindow(QWidget* window)
{
    // The old window's attachment is released before the switch, so the controller is attached to
    // at most one window; null leaves it detached.
    m_windowAttachment.reset();
    m_window = window;
    if (window != nullptr)
        m_windowAttachment = ResponderChain::shared().attach(window, this);
}

// ---- Tools

QWidget* WindowController::toolView(const QString& identifier) const
{
    // Null without a toolbar or for an identifier the toolbar has no view for.
    return m_toolbar ? m_toolbar->itemView(identifier) : nullptr;
}

bool WindowController::isVideoDocument() const
{
    return m_document && m_document->documentType() == DocumentType::Video;
}

void WindowController::changeTool(QWidget* sender)
{
    // Only a view that is one of the toolbar's tool items has an effect; any other sender does
    // nothing.
    if (!m_toolbar || !sender)
        return;
    const QStringList tools = EditorToolbar::toolsItemIdentifiers();
    for (const QString& id : tools) {
        if (m_toolbar->itemView(id) != sender)
            continue;
        // setCurrentTool switches off the other buttons first, then this one is switched on. So
        // the pressed button ends up on even when its tool was current already, and the emoji
        // button is switched back on after setCurrentTool switched it off.
        setCurrentTool(toolFromNumber(m_toolbar->toolTag(id)));
        m_toolbar->setToolState(id, true);
        return;
    }
}

void WindowController::setCurrentTool(Tool tool)
{
    // The same tool again changes no button and posts nothing.
    if (tool == m_currentTool)
        return;
    // A recording cannot be cropped (its item is disabled, and no key or menu gets round it).
    if (tool == Tool::Crop && isVideoDocument())
        return;
    // The old tool is kept only for the notification.
    const Tool old = m_currentTool;
    m_currentTool = tool;
    if (m_toolbar) {
        for (const QString& id : EditorToolbar::toolsItemIdentifiers()) {
            // Buttons whose tag matches the new tool keep their state; the emoji item is always
            // switched off here.
            if (id == emojiItem || m_toolbar->toolTag(id) != toolNumber(tool))
                m_toolbar->setToolState(id, false);
        }
    }
    // Both tools travel as numbers under the old- and new-tool keys, with the controller as the
    // object.
    NotificationCenter::defaultCenter().post(
        notifications::currentToolChanged, this,
        {{notifications::currentToolChangedOldToolKey, toolNumber(old)},
         {notifications::currentToolChangedNewToolKey, toolNumber(tool)}});
}

void WindowController::setSelectionIndexes(const IndexSet& indexes)
{
    // The set is stored and the controls updated before the post, so observers that read
    // selectionIndexes() see the new set and a toolbar that has caught up.
    m_selectionIndexes = indexes;
    updateControls();
    NotificationCenter::defaultCenter().post(notifications::selectionIndexesChanged, this);
    // Delete and Select All depend on the selection; their menu items and shortcuts follow it.
    ResponderChain::shared().revalidate();
}

// ---- Colour and size

void WindowController::updateControls()
{
    if (!m_toolbar)
        return;
    // The selected marks; the colour and size shown are drawn from them.
    const GraphicList selected = MarkValues::selected(m_document, m_selectionIndexes);
    UserDefaults& defaults = UserDefaults::standard();
    if (ColorPickerButton* button = m_toolbar->colorPickerButton()) {
        // One distinct colour shows that colour (two red marks show red); several show the
        // placeholder (red and blue). None shows the saved default, as does one distinct value
        // that has no colour.
        const std::vector<Value> colours = MarkValues::distinctValues(selected, keys::color);
        if (colours.size() == 1 && colours.front().color()) {
            button->setColor(*colours.front().color());
        } else if (colours.size() > 1) {
            button->setColor(ColorPickerButton::placeholder());
        } else {
            const auto data = defaults.dataValue(keys::color);
            // A missing setting or a failed decode falls back to Graphic::defaultColor().
            const auto decoded = data ? LegacyColorCodec::decode(*data) : std::nullopt;
            button->setColor(decoded.value_or(Graphic::defaultColor()));
        }
    }
    if (ToolSizeSlider* slider = m_toolbar->sizeSlider()) {
        // One distinct size shows that size; several show an empty Value, so the slider has no
        // single size; none shows the saved default.
        const std::vector<Value> sizes = MarkValues::distinctValues(selected, keys::size);
        if (sizes.size() == 1)
            slider->setObjectValue(sizes.front());
        else if (sizes.size() > 1)
            slider->setObjectValue(Value());
        else
            slider->setObjectValue(defaults.value(keys::size));
    }
}

void WindowController::changeGraphicsSize(double size)
{
    // No group of its own: the event's group holds it, as any other edit.
    MarkValues::set(MarkValues::selected(m_document, m_selectionIndexes), keys::size, size);
    UserDefaults::standard().setValue(keys::size, size);
    // The text font size is stored as well, derived by Text::fontSizeForSize, so new texts follow
    // the chosen size.
    UserDefaults::standard().setValue(keys::fontSize, Text::fontSizeForSize(size));
}

// ---- Resizing the picture

bool WindowController::hasCrop() const
{
    const CanvasViewController* canvas =
        m_contentViewController ? m_contentViewController->canvasViewController() : nullptr;
    // True only when a canvas controller exists and holds a crop.
    return canvas && canvas->crop() != nullptr;
}

void WindowController::resizeImage(int percent)
{
    Image* image = m_document ? m_document->image() : nullptr;
    // Does nothing without an image, for a recording, or for a percent of zero or less.
    if (!image || isVideoDocument() || percent <= 0)
        return;
    const double old = image->scale();
    // Rejects a stored scale of zero, below zero or NaN, so the division below never divides by
    // zero.
    if (!(old > 0))
        return;
    // The picture's scale is set absolutely but marks scale relatively. A picture at 50 resized to
    // 100 gives factor 2, so every mark doubles.
    const double factor = double(percent) / old;
    UndoManager& undo = m_document->undoManager();
    // One group, so the picture's scale and every mark's scale undo together as one step.
    undo.beginUndoGrouping();
    image->setScale(percent);
    for (const auto& mark : m_document->graphics())
        mark->scaleTo(factor);
    // The crop has no history: undo leaves it where the resize put it.
    CanvasViewController* canvas =
        m_contentViewController ? m_contentViewController->canvasViewController() : nullptr;
    // Only a crop of type CanvasCrop is scaled.
    if (auto* crop = canvas ? dynamic_cast<CanvasCrop*>(canvas->crop()) : nullptr)
        crop->scaleTo(factor);
    undo.setActionName(scaleActionName);
    undo.endUndoGrouping();
}

void WindowController::showResizeMenu(QWidget* sender)
{
    const Image* image = m_document ? m_document->image() : nullptr;
    if (!image)
        return;
    // Created once and parented to the window (top-level when there is none); the QPointer lets a
    // deleted menu be made again. Its bool argument is ignored.
    if (!m_resizeMenu) {
        m_resizeMenu = new ResizeMenu(m_window.data());
        connect(m_resizeMenu, &ResizeMenu::scaleChosen, this,
                [this](int percent, bool) { resizeImage(percent); });
    }
    // The menu shows the current scale each time before it opens.
    m_resizeMenu->showScale(image->scale());
    // Opens below the button's bottom-left corner; without a sender the menu is updated but not
    // shown.
    if (sender)
        m_resizeMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

// ---- Popovers and menus

void WindowController::showColorPopover(QWidget* sender)
{
    if (!m_colorPopover) {
        // Made once, parented to the window, or to the button while there is no window yet.
        m_colorPopover = new Popover(m_window ? m_window.data() : sender);
        auto* button = m_toolbar ? m_toolbar->colorPickerButton() : nullptr;
        m_colorViewController = new ColorViewController(*this, button);
        m_colorPopover->setContentWidget(m_colorViewController);
        // The colour view can close its own popover.
        connect(m_colorViewController, &ColorViewController::closeRequested, m_colorPopover,
                &QWidget::close);
    }
    // A second press while the popover is shown closes it.
    if (m_colorPopover->isShown()) {
        m_colorPopover->close();
        return;
    }
    m_colorPopover->showRelativeTo(sender);
}

void WindowController::showShareMenu(QWidget* sender)
{
    // The first time, the share tip comes first and the menu opens once it is dismissed; by then
    // the window or its button may be gone.
    ProTipController::sharedController().showShareProTipWithCompletion(
        [self = QPointer<WindowController>(this), button = QPointer<QWidget>(sender),
         hadButton = sender != nullptr] {
            // The menu opens only while the controller lives. hadButton tells a button deleted in
            // the meantime (no menu) from a call made with none (the menu opens with nullptr).
            if (self && (button || !hadButton))
                ToolbarExportActions::shared().popUpShareMenu(button);
        });
}

} // namespace scrivlet
