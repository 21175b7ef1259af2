// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ChooseServiceDialog.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/Client.h"
#include "sharing/ui/NamedImage.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// The rows in order, by service type; 0 is "Cancel".
constexpr int kRows[] = {int(ServiceType::Dropbox), int(ServiceType::CloudApp), 0};

const QString kCancel = QStringLiteral("Cancel");
// Wide enough for the window title "Choose a service" beside the frame's buttons.
constexpr int kWidth = 300;

// A service's row shows its centred picture and its name, so the row reads even where the
// picture alone would not; "Cancel" is its word alone.
void fillRow(QListWidgetItem& item, int serviceType)
{
    item.setData(Qt::UserRole, serviceType);
    item.setSizeHint(QSize(0, ChooseServiceDialog::kRowHeight));
    item.setTextAlignment(Qt::AlignCenter);
    const ClientClass* service = Client::clientClassForSerivceType(serviceType);
    if (!service) {
        item.setText(kCancel);
        return;
    }
    item.setText(service->displayName);
    item.setIcon(NamedImage::icon(service->serviceImageCentered));
}

// Draws a row's picture and text side by side as one group in the middle of the row (the
// pictures are the services' centred ones); the style draws the rest of the row.
class CentredRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        const QString text = opt.text;
        opt.icon = QIcon();
        opt.text.clear();
        opt.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        const QSize pictureSize = icon.isNull() ? QSize(0, 0) : opt.decorationSize;
        const int gap = icon.isNull() ? 0 : kGap;
        const int textWidth = opt.fontMetrics.horizontalAdvance(text);
        const QRect& row = opt.rect;
        const int left = row.left() + (row.width() - pictureSize.width() - gap - textWidth) / 2;
        if (!icon.isNull())
            icon.paint(painter,
                       QRect(QPoint(left, row.top() + (row.height() - pictureSize.height()) / 2),
                             pictureSize),
                       Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(
            QRect(left + pictureSize.width() + gap, row.top(), textWidth + 1, row.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    static constexpr int kGap = 10;
};

} // namespace

ChooseServiceDialog::ChooseServiceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChooseServiceViewController"));
    setWindowTitle(QStringLiteral("Choose a service"));
    m_table = new QListWidget(this);
    m_table->setIconSize(QSize(kPictureSide, kPictureSide));
    m_table->setItemDelegate(new CentredRowDelegate(m_table));
    for (const int type : kRows)
        fillRow(*new QListWidgetItem(m_table), type);
    connect(m_table, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseRow(m_table->row(item)); });
    connect(m_table, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { chooseRow(m_table->row(item)); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    resize(kWidth, kRowHeight * int(std::size(kRows)) + 4);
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
