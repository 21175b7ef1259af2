// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetSavePanel.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace scrivlet {

QString WidgetSavePanel::nameFilter(const SavePanelFormat& format)
{
    // Example: name PNG and extension png give "PNG (*.png)". The same text is looked up again in
    // the dialog's filters to recover a format's index.
    return QStringLiteral("%1 (*.%2)").arg(format.name, format.extension);
}

namespace {

bool hasExtensionOf(const QString& path, const SavePanelFormat& format)
{
    // QFileInfo::suffix is the text after the last dot of the file name, so "a.tar.gz" gives "gz".
    // A name without a dot gives an empty suffix, which matches no format.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    if (suffix.compare(format.extension, Qt::CaseInsensitive) == 0)
        return true;
    return format.otherExtensions.contains(suffix, Qt::CaseInsensitive);
}

} // namespace

QString WidgetSavePanel::withExtension(const QString& path, const SavePanelFormat& format)
{
    // A format with an empty extension adds nothing. Example: "shot" with png becomes "shot.png",
    // while "shot.PNG" stays as it is.
    if (format.extension.isEmpty() || hasExtensionOf(path, format))
        return path;
    return path + QLatin1Char('.') + format.extension;
}

WidgetSavePanel::Choice WidgetSavePanel::fileForName(const QString& path,
                                                     const std::vector<SavePanelFormat>& formats,
                                                     size_t chosen)
{
    // The extension typed says what the person wants; the filter only fills in a missing one.
    for (size_t i = 0; i < formats.size(); ++i) {
        // The first format in list order whose extensions match wins, whatever filter is selected.
        // Example: "x.jpg" with PNG chosen is saved as JPG.
        if (hasExtensionOf(path, formats[i]))
            return {path, i};
    }
    // formats must not be empty, since size() - 1 is unsigned. A chosen index past the end falls
    // back to the last format.
    const size_t format = std::min(chosen, formats.size() - 1);
    return {withExtension(path, formats[format]), format};
}

void WidgetSavePanel::present(QObject* window, const SavePanel& panel, Answer answer)
{
    // With no formats the answer comes at once with a default result, which keeps the index
    // arithmetic below on a non-empty list.
    if (panel.formats.empty()) {
        if (answer)
            answer(SavePanelResult{});
        return;
    }
    auto* dialog = new QFileDialog(qobject_cast<QWidget*>(window), panel.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);

    QStringList filters;
    for (const SavePanelFormat& format : panel.formats)
        filters << nameFilter(format);
    // A selectedFormat beyond the list picks the last format.
    const size_t selected = std::min(panel.selectedFormat, panel.formats.size() - 1);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.at(qsizetype(selected)));
    // The default suffix is what the dialog appends to a name typed without one; the
    // filterSelected handler keeps it in step with the filter.
    dialog->setDefaultSuffix(panel.formats[selected].extension);
    dialog->selectFile(panel.name);

    // Filters are matched by their exact text. A filter text that is not in the list gives no
    // format.
    const auto formatAt = [filters](const QString& filter) -> std::optional<size_t> {
        const qsizetype index = filters.indexOf(filter);
        return index < 0 ? std::nullopt : std::optional<size_t>(size_t(index));
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, formatAt, formats = panel.formats,
                      changed = panel.formatChanged](const QString& filter) {
                         const auto index = formatAt(filter);
                         // An unknown filter text changes nothing and is not reported to
                         // formatChanged.
                         if (!index)
                             return;
                         dialog->setDefaultSuffix(formats[*index].extension);
                         if (changed)
                             changed(*index);
                     });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, formatAt, selected, formats = panel.formats,
                      answer = std::move(answer)](int code) {
                         SavePanelResult result;
                         const QStringList files = dialog->selectedFiles();
                         // A rejected dialog or an empty selection answers with a default result.
                         // Otherwise, if the current filter is unknown, the format first selected
                         // is used.
                         if (code == QDialog::Accepted && !files.isEmpty()) {
                             const Choice choice = fileForName(
                                 files.first(), formats,
                                 formatAt(dialog->selectedNameFilter()).value_or(selected));
                             result.accepted = true;
                             result.filePath = choice.filePath;
                             result.type = formats[choice.format].type;
                         }
                         if (answer)
                             answer(result);
                     });
    // open() shows the dialog modal to its parent window only, without blocking.
    dialog->open();
}

} // namespace scrivlet
