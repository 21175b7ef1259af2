// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/color/ColorViewController.h"

#include "editor/EditorConstants.h"
#include "editor/color/ColorBoxControl.h"
#include "editor/color/ColorPanel.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/window/MarkValues.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace scrivlet {

// The marks a panel session recolours, with the colours they had before it.
struct ColorViewController::PanelSession {
    // Weak pointers let a mark deleted during the session be skipped at commit; each Value is the
    // mark's colour before the session's first change.
    std::vector<std::pair<std::weak_ptr<Graphic>, Value>> originals;
    // This holds the normalized colour the panel reported last, which is the only colour the
    // commit records.
    Color latest;
    // This is the document at the session's first colour; the commit uses its undo manager.
    Document* document = nullptr;
};

namespace {

// Nine palette colours plus the panel box make ten boxes, so two rows of five; the panel box, at
// index 9, lands in row 1, column 4.
constexpr int paletteColumns = 5;

} // namespace

std::vector<Color> ColorViewController::paletteColors()
{
    // The 0–255 channels are scaled to 0–1 and passed through the same normalizedColor as every
    // chosen colour.
    const auto c = [](int r, int g, int b) {
        return MarkValues::normalizedColor(Color::rgb(r / 255.0, g / 255.0, b / 255.0));
    };
    return {c(255, 231, 0),  c(255, 59, 48), c(255, 149, 0),   c(52, 199, 89),  c(0, 122, 255),
            c(175, 82, 222), c(0, 0, 0),     c(255, 255, 255), c(142, 142, 147)};
}

ColorViewController::ColorViewController(WindowController& windowController,
                                         ColorPickerButton* button, QWidget* parent)
    : QWidget(parent), m_windowController(windowController), m_colorPickerButton(button)
{
    auto* grid = new QGridLayout();
    grid->setSpacing(6);
    const auto palette = paletteColors();
    // The loop runs one step past the palette; that last index makes the colour-panel box, built
    // with nullopt.
    for (size_t i = 0; i <= palette.size(); ++i) {
        const std::optional<Color> colour =
            i < palette.size() ? std::optional<Color>(palette[i]) : std::nullopt;
        auto* box = new ColorBoxControl(colour, this);
        grid->addWidget(box, int(i) / paletteColumns, int(i) % paletteColumns);
        connect(box, &ColorBoxControl::colorChosen, this,
                [this](ColorBoxControl* b, const Color& c) {
                    if (b->opensColorPanel())
                        changeColorFromPanel(c);
                    else
                        changeColor(c);
                });
        connect(box, &ColorBoxControl::colorPanelRequested, this, [this](ColorBoxControl* b) {
            // The panel opens at the colour the toolbar button shows, or at a default Color when
            // there is no button.
            const Color initial = m_colorPickerButton ? m_colorPickerButton->color() : Color();
            // A QPointer is used so that panel reports arriving after the box is gone are dropped.
            QPointer<ColorBoxControl> target = b;
            ColorPanel::shared().open(
                this,
                [target](const Color& c) {
                    if (target)
                        target->changeColor(c);
                },
                initial);
        });
        m_boxes.push_back(box);
    }
    m_outlineButton = new QCheckBox(tr("Text outline"), this);
    connect(m_outlineButton, &QCheckBox::clicked, this, &ColorViewController::toggleOutline);
    // The panel is shared by every window; the context filter keeps another window's session end
    // from committing this one.
    connect(&ColorPanel::shared(), &ColorPanel::sessionEnded, this, [this](QObject* context) {
        if (context == this)
            commitPanelSession();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addWidget(m_outlineButton);
}

ColorViewController::~ColorViewController()
{
    // Destroying the controller turns any live panel changes into their undo step before the
    // session is lost.
    commitPanelSession();
}

Document* ColorViewController::document() const
{
    return m_windowController.document();
}

GraphicList ColorViewController::selectedGraphics() const
{
    return MarkValues::selected(document(), m_windowController.selectionIndexes());
}

// ---- Colour

void ColorViewController::applyColor(const Color& color)
{
    MarkValues::set(selectedGraphics(), keys::color, color);
    UserDefaults::standard().setValue(keys::color, LegacyColorCodec::encode(color));
    if (m_colorPickerButton)
        m_colorPickerButton->setColor(color);
}

void ColorViewController::changeColor(const Color& color)
{
    // The commit must come first: it sets every session mark to the session's latest colour, which
    // would overwrite the palette colour if it ran afterwards.
    commitPanelSession();
    applyColor(MarkValues::normalizedColor(color));
    emit closeRequested();
}

void ColorViewController::changeColorFromPanel(const Color& color)
{
    Document* doc = document();
    const Color c = MarkValues::normalizedColor(color);
    // Only the first panel colour of a session records the originals, and only for marks that can
    // take a colour; later colours just update latest.
    if (!m_panelSession) {
        m_panelSession = std::make_unique<PanelSession>();
        m_panelSession->document = doc;
        for (const auto& mark : MarkValues::settable(selectedGraphics(), keys::color))
            m_panelSession->originals.emplace_back(mark, mark->value(keys::color));
    }
    m_panelSession->latest = c;
    // Live, but out of the history: the session's one step is recorded when it ends.
    UndoManager* undo = doc ? &doc->undoManager() : nullptr;
    // With no document, the colour is still applied, and commitPanelSession later returns early
    // because the session has no document.
    if (undo)
        undo->disableUndoRegistration();
    applyColor(c);
    if (undo)
        undo->enableUndoRegistration();
    // A colour from the panel is a choice like a palette colour; the panel stays open for more.
    emit closeRequested();
}

void ColorViewController::commitPanelSession()
{
    // The session is moved out first, so the member is null even on the early return, and a nested
    // call sees no session to commit twice.
    const std::unique_ptr<PanelSession> session = std::move(m_panelSession);
    if (!session || !session->document)
        return;
    UndoManager& undo = session->document->undoManager();
    // Put the colours back unrecorded, then set the last one as a single recorded change.
    undo.disableUndoRegistration();
    for (const auto& [weak, original] : session->originals) {
        if (const auto mark = weak.lock())
            mark->setValue(keys::color, original);
    }
    undo.enableUndoRegistration();
    undo.beginUndoGrouping();
    // Every mark is set inside one group, so Undo reverts the whole session at once.
    for (const auto& [weak, original] : session->originals) {
        if (const auto mark = weak.lock())
            mark->setValue(keys::color, session->latest);
    }
    undo.endUndoGrouping();
}

// ---- Outline

void ColorViewController::updateOutlineControlSelection()
{
    // Only selected marks that can take hasOutline count; when there are none, the box shows the
    // stored default instead.
    const GraphicList texts = MarkValues::settable(selectedGraphics(), keys::hasOutline);
    if (texts.empty()) {
        m_outlineButton->setTristate(false);
        m_outlineButton->setChecked(UserDefaults::standard().integerValue(keys::hasOutline) != 0);
        return;
    }
    const std::vector<Value> values = MarkValues::distinctValues(texts, keys::hasOutline);
    // More than one distinct value means the selected texts disagree, so the box shows the mixed
    // state.
    if (values.size() > 1) {
        m_outlineButton->setTristate(true);
        m_outlineButton->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // A single value leaves tristate mode, or a click from off would go to mixed.
    m_outlineButton->setTristate(false);
    m_outlineButton->setChecked(values.front().toInt() != 0);
}

void ColorViewController::toggleOutline()
{
    // From mixed, Qt's cycle lands on checked, as a click from mixed should.
    m_outlineButton->setTristate(false);
    // The state is stored as 1 or 0, the integers that updateOutlineControlSelection reads back
    // through toInt and integerValue.
    const qint64 state = m_outlineButton->isChecked() ? 1 : 0;
    setAndStoreGraphicsValue(Value(state), keys::hasOutline);
}

void ColorViewController::setAndStoreGraphicsValue(const Value& value, const QString& key)
{
    // The flag is raised only during the write, so the outline observers skip the changes made
    // here; the default is stored afterwards.
    m_didChangePropertyWithControl = true;
    MarkValues::set(selectedGraphics(), key, value);
    m_didChangePropertyWithControl = false;
    UserDefaults::standard().setValue(key, value);
}

// ---- Observation while shown

void ColorViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Observing starts only while the popover is shown, and hideEvent stops it.
    startObserving();
}

void ColorViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopObserving();
}

void ColorViewController::startObserving()
{
    m_selectionToken = NotificationCenter::defaultCenter().observe(
        notifications::selectionIndexesChanged, &m_windowController,
        [this](const Notification&) { updateOutlineControlSelection(); });
    if (Document* doc = document()) {
        // A change to the graphics list re-subscribes to every mark's outline, so new marks are
        // followed; the prior notification is skipped because the list has not changed yet.
        m_graphicsObservation = doc->observe(keys::graphics, [this](const Change& change) {
            if (!change.isPrior)
                observeOutlines();
        });
    }
    // The box is subscribed and synced now, because changes made while it was hidden were not
    // seen.
    observeOutlines();
    updateOutlineControlSelection();
}

void ColorViewController::observeOutlines()
{
    // The old observations are dropped before new ones are made, so no mark is observed twice.
    m_outlineObservations.clear();
    Document* doc = document();
    if (!doc)
        return;
    for (const auto& mark : doc->graphics()) {
        if (!mark->keyPathsForSettableValues().contains(keys::hasOutline))
            continue;
        m_outlineObservations.push_back(mark->observe(keys::hasOutline, [this](const Change& c) {
            // Our own writes leave the box as the user set it.
            if (!c.isPrior && !m_didChangePropertyWithControl)
                updateOutlineControlSelection();
        }));
    }
}

void ColorViewController::stopObserving()
{
    // All three observations are released, so a hidden popover reacts to nothing until
    // startObserving builds them again.
    m_selectionToken.reset();
    m_graphicsObservation.reset();
    m_outlineObservations.clear();
}

} // namespace scrivlet
