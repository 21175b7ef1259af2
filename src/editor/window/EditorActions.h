// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <vector>

class QAction;
class QWidget;

namespace scrivlet {

// The commands every editor window shares: one QAction per tool key ("a" Arrow or Line, "t"
// Text, "o" Overlay, "s" Shape, "p" Pen, "b" Pixelate, "c" Crop), added to each editor window and
// sent through the responder chain under the tool item's identifier, so the active window's
// controller answers for its own toolbar.
//
// The keys are plain letters and work only without modifiers. A text being typed takes them
// first (the text field claims printable keys before shortcuts see them), so typing "a" in a text
// mark never switches the tool.
//
// Main thread only.
class EditorActions : public QObject {
    Q_OBJECT
public:
    static EditorActions& shared();

    const std::vector<QAction*>& toolKeyActions() const { return m_toolKeyActions; }
    // Adds the shared actions to an editor window, where their keys work while it is active.
    void addTo(QWidget* window) const;

private:
    EditorActions();

    std::vector<QAction*> m_toolKeyActions;
};

} // namespace scrivlet
