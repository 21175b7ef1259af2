// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QListWidget;

namespace scrivlet {

// The sheet that asks which upload service to use when an upload starts while none is chosen:
// one row per service (Dropbox, CloudApp) and a "Cancel" row. Picking a service stores it as the
// selected service ("kUploadServiceTypeKey") and ends the sheet with kChosen; "Cancel", Escape
// or closing ends it with kCancelled and stores nothing.
class ChooseServiceDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kChosen = -1002;
    static constexpr int kCancelled = 0;
    static constexpr int kRowHeight = 50;
    // The services' pictures ("Service Dropbox Centered", ...) are this many points square.
    static constexpr int kPictureSide = 32;

    explicit ChooseServiceDialog(QWidget* parent = nullptr);
    ~ChooseServiceDialog() override;

    QListWidget* table() const { return m_table; }
    // Picks row `row` (Dropbox, CloudApp, Cancel), as a click on it does.
    void chooseRow(int row);

    void reject() override;

private:
    QListWidget* m_table = nullptr;
};

} // namespace scrivlet
