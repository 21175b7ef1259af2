// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/rename/RenameViewController.h"

#include "editor/EditorConstants.h"
#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "platform/base/core/Log.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace scrivlet {

namespace {

constexpr int fieldWidth = 220;

} // namespace

RenameViewController::RenameViewController(QWidget* parent)
    : QWidget(parent), m_filenameTextField(new QLineEdit(this)),
      m_fileFormatPopUpButton(new QComboBox(this))
{
    setObjectName(QStringLiteral("RenameViewController"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_filenameTextField->setMinimumWidth(fieldWidth);
    // A document cannot be saved with a longer name.
    m_filenameTextField->setMaxLength(int(Export::kMaxStoredLength));
    layout->addWidget(m_filenameTextField);
    layout->addWidget(m_fileFormatPopUpButton);
    // Whoever gives the popover the keyboard gives it to the field.
    setFocusProxy(m_filenameTextField);
}

RenameViewController::~RenameViewController()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("RenameViewController", this)));
}

void RenameViewController::viewDidLoad()
{
    m_loaded = true;
    // Return only: editingFinished would also fire when the popover closes and write the name.
    connect(m_filenameTextField, &QLineEdit::returnPressed, this,
            &RenameViewController::changeFilename);
    // A choice of the user's only, not the selection set when the popover shows.
    connect(m_fileFormatPopUpButton, &QComboBox::activated, this,
            &RenameViewController::changeFileFormat);
    if (!m_document)
        return;
    for (const QString& type : Export::writableTypesForDocumentType(m_document->documentType()))
        m_fileFormatPopUpButton->addItem(Export::dottedFileExtensionForType(type), type);
}

void RenameViewController::viewWillAppear()
{
    if (!m_loaded)
        viewDidLoad();
    const Export* exportSettings = m_document ? m_document->exportSettings() : nullptr;
    if (!exportSettings)
        return;
    m_filenameTextField->setText(exportSettings->filenameWithoutExtension());
    m_filenameTextField->setFocus();
    m_filenameTextField->selectAll();
    // A type the menu does not list leaves the selection as it was.
    const int item = m_fileFormatPopUpButton->findData(exportSettings->fileType());
    if (item >= 0)
        m_fileFormatPopUpButton->setCurrentIndex(item);
}

void RenameViewController::changeFileFormat()
{
    Export* exportSettings = m_document ? m_document->exportSettings() : nullptr;
    const QString type = m_fileFormatPopUpButton->currentData().toString();
    if (!exportSettings || type.isEmpty())
        return;
    exportSettings->setFileType(type);
    Export::setDefaultFileType(type, m_document->documentType());
}

void RenameViewController::changeFilename()
{
    QString name = m_filenameTextField->text();
    name.replace(QLatin1Char(':'), QLatin1Char('/'));
    Export* exportSettings = m_document ? m_document->exportSettings() : nullptr;
    if (!name.isEmpty() && exportSettings && name != exportSettings->filenameWithoutExtension())
        exportSettings->setFilenameWithoutExtension(name);
    emit closeRequested();
}

} // namespace scrivlet
