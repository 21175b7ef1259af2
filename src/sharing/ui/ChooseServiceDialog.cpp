// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ChooseServiceDialog.h"

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/ClientClass.h"
#include "sharing/ui/NamedImage.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// The rows in order, by service type; 0 is "Cancel".
constexpr int kRows[] = {int(ServiceType::Dropbox), int(ServiceType::CloudApp), 0};

QString imageName(int serviceType)
{
    switch (serviceType) {
    case int(ServiceType::Dropbox):
        return QStringLiteral("Service Dropbox Centered");
    case int(ServiceType::CloudApp):
        return QStringLiteral("Service CloudApp Centered");
    default:
        return QString();
    }
}

// The row's text where the image names the service; the images stand for the names, so the names
// are the accessible text.
QString rowName(int serviceType)
{
    switch (serviceType) {
    case int(ServiceType::Dropbox):
        return QStringLiteral("Dropbox");
    case int(ServiceType::CloudApp):
        return QStringLiteral("CloudApp");
    default:
        return QStringLiteral("Cancel");
    }
}

} // namespace

ChooseServiceDialog::ChooseServiceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseServiceViewController"));
    setWindowTitle(QStringLiteral("Choose a service"));
    m_table = new QListWidget(this);
    m_table->setIconSize(QSize(160, 40));
    for (const int type : kRows) {
        auto* item = new QListWidgetItem(m_table);
        item->setData(Qt::UserRole, type);
        item->setSizeHint(QSize(0, kRowHeight));
        item->setData(Qt::AccessibleTextRole, rowName(type));
        if (type == 0)
            item->setText(QStringLiteral("Cancel"));
        else
            item->setIcon(NamedImage::icon(imageName(type)));
        item->setTextAlignment(Qt::AlignCenter);
    }
    connect(m_table, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseRow(m_table->row(item)); });
    connect(m_table, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { chooseRow(m_table->row(item)); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    resize(240, kRowHeight * int(std::size(kRows)) + 4);
}

ChooseServiceDialog::~ChooseServiceDialog()
{
    Log::debug(sharing::logCategory, QStringLiteral("dealloc: ChooseServiceDialog"));
}

void ChooseServiceDialog::chooseRow(int row)
{
    if (row < 0 || row >= int(std::size(kRows)))
        return;
    const int type = kRows[row];
    if (type == 0) {
        done(kCancelled);
        return;
    }
    UserDefaults::standard().setValue(sharing::keys::uploadServiceType, qint64(type));
    done(kChosen);
}

void ChooseServiceDialog::reject()
{
    done(kCancelled);
}

} // namespace scrivlet
