// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace scrivlet {

class Document;

// The content of the title's rename popover: the export's name in a field and its file format in
// a menu beside it.
//
// Return in the field writes the name, with every ":" turned into "/" (the name is stored as
// typed; only the paths made from it are made safe, see SafeFileName), and asks to close. An
// empty name is not written; an unchanged one writes nothing, so the document is not marked
// edited. Leaving the field any other way (Escape, a click elsewhere) writes nothing.
//
// Choosing a format sets the export's type at once and makes it the type of new documents of the
// same kind; the popover stays open.
class RenameViewController final : public QWidget {
    Q_OBJECT
public:
    explicit RenameViewController(QWidget* parent = nullptr);
    ~RenameViewController() override;

    // The document renamed; not owned, and kept alive by the caller while it is set.
    Document* document() const { return m_document; }
    void setDocument(Document* document) { m_document = document; }

    QLineEdit* filenameTextField() const { return m_filenameTextField; }
    QComboBox* fileFormatPopUpButton() const { return m_fileFormatPopUpButton; }

    // Before each showing: fills the format menu the first time (with the formats the document's
    // kind can be written in), then shows the current name, selected for editing, and format.
    void viewWillAppear();

    void changeFileFormat();
    void changeFilename();

signals:
    // The popover should close.
    void closeRequested();

private:
    void viewDidLoad();

    Document* m_document = nullptr;
    QLineEdit* m_filenameTextField = nullptr;
    QComboBox* m_fileFormatPopUpButton = nullptr;
    bool m_loaded = false;
};

} // namespace scrivlet
