// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/text/TextLimits.h"
#include "platform/base/core/Observable.h"
#include "platform/base/geometry/Rect.h"
#include "platform/framework/responder/Responder.h"

#include <QTextEdit>

#include <memory>
#include <vector>

class QMimeData;

namespace scrivlet {

class Text;

// Edits a text mark in place: a borderless, transparent text field laid over the mark on the
// canvas. It draws the glyphs while the mark draws its frame and outline, and it keeps its own
// undo for typing, apart from the document's undo. As the first responder while it has the
// focus, it answers the menu's Undo and Redo (and every key bound to them) with that history,
// so they never reach the document in the middle of an edit.
//
// Every keystroke copies the text into the mark and fits the mark's box at once; the field then
// takes the box's place, its top staying where it is. Pasting inserts plain text only, so the
// whole text keeps the mark's one set of attributes. What a text may hold is bounded
// (TextLimits): an edit that would pass a limit keeps as much of what it added as stays within
// it, like a field with a maximum length, and one that cannot (a deletion joining two long words)
// is taken back. The field holds the mark weakly: a mark removed meanwhile leaves it inert.
class TextEditingView : public QTextEdit, public Responder {
    Q_OBJECT
public:
    // Starts editing `mark` over `canvas` (which becomes the parent): the first edit fixes the
    // mark's wrapping width and place, and the whole text is selected so the first keystroke
    // replaces the placeholder. The caller shows the view and gives it focus. `maxSize` is the
    // largest size (TextLimits::size) the text may reach: less than a text may hold where the
    // other texts of its document leave less room.
    static TextEditingView* create(const std::shared_ptr<Text>& mark, QWidget* canvas,
                                   qsizetype maxSize = TextLimits::kMaxSize);

    // Ends the edit: the mark takes the final text. False when the text is only white space,
    // and the caller then removes the mark.
    bool finalize();

    std::shared_ptr<Text> mark() const { return m_mark.lock(); }

    // ---- Responder: Undo and Redo of the typing.
    bool respondsToAction(const QString& action) const override;
    bool validateAction(const QString& action, QObject* sender) const override;
    void performAction(const QString& action, QObject* sender) override;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    TextEditingView(const std::shared_ptr<Text>& mark, QWidget* canvas, const Rect& frame,
                    qsizetype maxSize);

    // The canvas's y-up rectangle in the widget's y-down coordinates.
    QRect widgetRect(const Rect& r) const;
    void applyAttributes();
    void textDidChange();
    // Brings an edit that passed the text limits back within them; true when it changed the
    // text (which then comes back through textDidChange).
    bool keepWithinLimits(const QString& typed);
    void followMark();

    std::weak_ptr<Text> m_mark;
    // The text as last copied into the mark.
    QString m_accepted;
    qsizetype m_maxSize = TextLimits::kMaxSize;
    // The narrowest the field gets: its first width.
    int m_minimumWidth = 0;
    std::vector<Observation> m_observations;
};

} // namespace scrivlet
