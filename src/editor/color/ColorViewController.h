// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/core/Observable.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;

namespace scrivlet {

class ColorBoxControl;
class ColorPickerButton;
class Document;
class WindowController;

// The content of the colour popover: a palette of colour boxes, the box that opens the colour
// panel, and the outline check box for text marks.
//
// A chosen colour goes to every selected mark that can take a colour, becomes the colour of new
// marks (the "color" setting, in its legacy archived form), shows on the toolbar's colour button,
// and closes the popover. The outline check box does the same for "hasOutline"; when the selected
// texts disagree it shows the mixed state, and a click from there turns the outline on.
//
// The colour panel reports continuously while the user drags in it. Those colours close the
// popover as a palette colour does, and are applied to the marks at once but recorded as one undo
// step per panel session (until the panel closes, is taken by another window, or the window's Undo
// or Redo runs), not one per movement.
//
// The check box follows the selection and the marks' outlines (undo included) only while the
// popover is shown.
class ColorViewController : public QWidget {
    Q_OBJECT
public:
    ColorViewController(WindowController& windowController, ColorPickerButton* button,
                        QWidget* parent = nullptr);
    ~ColorViewController() override;

    // Applies a colour as a palette choice (see the class comment).
    void changeColor(const Color& color);
    // Applies a colour from the colour panel live, for the session's single undo step.
    void changeColorFromPanel(const Color& color);
    // Records the panel session's changes as one undo step, if there were any.
    void commitPanelSession();

    void toggleOutline();
    void updateOutlineControlSelection();

    QCheckBox* outlineButton() const { return m_outlineButton; }
    const std::vector<ColorBoxControl*>& boxes() const { return m_boxes; }

    // The palette: black, white and six hues, then the colour-panel box.
    static std::vector<Color> paletteColors();

signals:
    // A colour was chosen (from the palette or the panel): the popover closes.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct PanelSession;

    Document* document() const;
    GraphicList selectedGraphics() const;
    void applyColor(const Color& color);
    void setAndStoreGraphicsValue(const Value& value, const QString& key);
    void startObserving();
    void stopObserving();
    void observeOutlines();

    WindowController& m_windowController;
    QPointer<ColorPickerButton> m_colorPickerButton;
    QCheckBox* m_outlineButton = nullptr;
    std::vector<ColorBoxControl*> m_boxes;
    bool m_didChangePropertyWithControl = false;
    std::unique_ptr<PanelSession> m_panelSession;

    NotificationCenter::Token m_selectionToken;
    Observation m_graphicsObservation;
    std::vector<Observation> m_outlineObservations;
};

} // namespace scrivlet
