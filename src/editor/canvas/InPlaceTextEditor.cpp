// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/InPlaceTextEditor.h"

#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ScrollView.h"
#include "editor/text/TextEditingView.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/document/DocumentLimits.h"
#include "model/marks/Text.h"
#include "model/text/TextLimits.h"

#include <algorithm>
#include <utility>

namespace scrivlet {

namespace {

// The size `text` may reach: what the other texts of the document leave of what a document's
// texts may hold together, so that it can always be saved.
qsizetype roomFor(const Text& text, const Document::GraphicList& marks)
{
    qsizetype others = 0;
    for (const auto& mark : marks)
        if (const auto* other = dynamic_cast<const Text*>(mark.get()); other && other != &text)
            others += TextLimits::size(other->contents());
    return std::clamp<qsizetype>(DocumentLimits::kMaxTextSize - others, 0, TextLimits::kMaxSize);
}

} // namespace

InPlaceTextEditor::InPlaceTextEditor(CanvasViewController& canvas) : m_canvas(canvas) {}

InPlaceTextEditor::~InPlaceTextEditor()
{
    if (m_field)
        delete m_field.data();
}

TextEditingView* InPlaceTextEditor::field() const
{
    return m_field.data();
}

void InPlaceTextEditor::start(Text& text)
{
    Document* document = m_canvas.document();
    CanvasView* canvas = m_canvas.canvasView();
    if (!document || !canvas || m_text.get() == &text)
        return;
    const auto index = text.indexInGraphics(document->graphics());
    if (!index)
        return;
    stop();
    m_text = std::static_pointer_cast<Text>(document->graphics()[*index]);
    canvas->setText(m_text.get());
    if (WindowController* window = m_canvas.windowController())
        window->setSelectionIndexes(IndexSet{*index});
    m_field = TextEditingView::create(m_text, canvas, roomFor(*m_text, document->graphics()));
    if (m_field) {
        m_field->show();
        m_field->setFocus();
    }
    canvas->graphicDidChange(*m_text, m_text->drawingBounds());
}

void InPlaceTextEditor::stop()
{
    if (!m_text)
        return;
    // Cleared first: removing the mark below reports the removal, which ends editing again.
    const std::shared_ptr<Text> mark = std::exchange(m_text, nullptr);
    CanvasView* canvas = m_canvas.canvasView();
    if (canvas)
        canvas->setText(nullptr);
    bool keep = !mark->isBlank();
    if (TextEditingView* field = m_field.data()) {
        m_field.clear();
        if (field->hasFocus()) {
            if (canvas)
                canvas->resetFirstResponder();
            if (ScrollView* parking = m_canvas.scrollView())
                parking->setFocus();
        }
        keep = field->finalize();
        field->hide();
        // This may run inside the field's own key handling: it goes when that event is done.
        field->deleteLater();
    }
    if (canvas)
        canvas->graphicDidChange(*mark, mark->drawingBounds());
    Document* document = m_canvas.document();
    if (keep || !document)
        return;
    if (const auto index = mark->indexInGraphics(document->graphics()))
        document->removeGraphicsAtIndexes({*index});
}

void InPlaceTextEditor::insertText(const QString& string)
{
    if (m_field)
        m_field->insertPlainText(string);
}

} // namespace scrivlet
