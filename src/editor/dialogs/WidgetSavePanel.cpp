// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetSavePanel.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace scrivlet {

QString WidgetSavePanel::nameFilter(const SavePanelFormat& format)
{
    return QStringLiteral("%1 (*.%2)").arg(format.name, format.extension);
}

QString WidgetSavePanel::withExtension(const QString& path, const SavePanelFormat& format)
{
    if (format.extension.isEmpty() ||
        QFileInfo(path).suffix().compare(format.extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + format.extension;
}

void WidgetSavePanel::present(QObject* window, const SavePanel& panel, Answer answer)
{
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
    const size_t selected = std::min(panel.selectedFormat, panel.formats.size() - 1);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.at(qsizetype(selected)));
    dialog->setDefaultSuffix(panel.formats[selected].extension);
    dialog->selectFile(panel.name);

    const auto formatAt = [filters](const QString& filter) -> std::optional<size_t> {
        const qsizetype index = filters.indexOf(filter);
        return index < 0 ? std::nullopt : std::optional<size_t>(size_t(index));
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, formatAt, formats = panel.formats,
                      changed = panel.formatChanged](const QString& filter) {
                         const auto index = formatAt(filter);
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
                         if (code == QDialog::Accepted && !files.isEmpty()) {
                             const size_t format =
                                 formatAt(dialog->selectedNameFilter()).value_or(selected);
                             result.accepted = true;
                             result.filePath = withExtension(files.first(), formats[format]);
                             result.type = formats[format].type;
                         }
                         if (answer)
                             answer(result);
                     });
    // open() shows the dialog modal to its parent window only, without blocking.
    dialog->open();
}

} // namespace scrivlet
