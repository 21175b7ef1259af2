// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

namespace scrivlet {

class CanvasViewController;
class Text;
class TextEditingView;

// The canvas's in-place editing of one text mark: a field laid over the mark while it is edited,
// and what ending the edit does to the mark, the selection and the keyboard focus.
//
// Starting selects exactly the edited mark. Ending removes a text left empty or blank (if it is
// still among the marks) and, when the field had the keyboard, hands it to the canvas
// controller's own view rather than to the canvas: the canvas's first-responder flag must stay
// off until a press gives the canvas the focus again, or that press would already create a pen
// stroke or a text. Qt would move the focus to the canvas by itself, so it is parked first.
class InPlaceTextEditor {
public:
    explicit InPlaceTextEditor(CanvasViewController& canvas);
    ~InPlaceTextEditor();
    InPlaceTextEditor(const InPlaceTextEditor&) = delete;
    InPlaceTextEditor& operator=(const InPlaceTextEditor&) = delete;

    Text* text() const { return m_text.get(); }
    TextEditingView* field() const;

    // Starts editing `text`, a mark of the bound document; ends any other edit first.
    void start(Text& text);
    // Ends the edit, if any.
    void stop();
    // Types `string` into the field, replacing its selection.
    void insertText(const QString& string);

private:
    CanvasViewController& m_canvas;
    std::shared_ptr<Text> m_text;
    QPointer<TextEditingView> m_field;
};

} // namespace scrivlet
