// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/emoji/EmojiPicker.h"

#include "editor/emoji/EmojiCatalog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int nameRole = Qt::UserRole + 1;
constexpr int groupRole = Qt::UserRole + 2;
constexpr int cell = 34;
constexpr int emojiPixels = 22;
constexpr int columns = 9;
constexpr int visibleRows = 7;

} // namespace

QFont EmojiPicker::emojiFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(pixelSize);
    return font;
}

EmojiPicker::EmojiPicker(const EmojiCatalog& catalog, QWidget* parent) : QWidget(parent)
{
    m_model = new QStandardItemModel(this);
    for (const EmojiCatalog::Entry& entry : catalog.entries()) {
        auto* item = new QStandardItem(entry.emoji);
        item->setData(entry.name, nameRole);
        item->setData(entry.group, groupRole);
        item->setToolTip(entry.name);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterRole(nameRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &EmojiPicker::setFilter);

    m_grid = new QListView(this);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setGridSize(QSize(cell, cell));
    m_grid->setFont(emojiFont(emojiPixels));
    m_grid->setModel(m_filter);
    m_grid->setFixedSize(columns * cell + 24, visibleRows * cell + 4);
    connect(m_grid, &QListView::activated, this, &EmojiPicker::activated);
    connect(m_grid, &QListView::clicked, this, &EmojiPicker::activated);

    // One button per category, showing its first emoji.
    auto* groups = new QHBoxLayout();
    groups->setSpacing(0);
    for (int g = 0; g < catalog.groups().size(); ++g) {
        const auto first = std::find_if(catalog.entries().begin(), catalog.entries().end(),
                                        [g](const EmojiCatalog::Entry& e) { return e.group == g; });
        if (first == catalog.entries().end())
            continue;
        auto* button = new QToolButton(this);
        button->setText(first->emoji);
        button->setFont(emojiFont(16));
        button->setToolTip(catalog.groups()[g]);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, g] { jumpToGroup(g); });
        groups->addWidget(button);
    }
    groups->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);
    layout->addLayout(groups);
    layout->addWidget(m_grid);
    setFocusProxy(m_search);
}

EmojiPicker::~EmojiPicker() = default;

void EmojiPicker::setFilter(const QString& text)
{
    m_filter->setFilterFixedString(text.trimmed());
    if (m_filter->rowCount() > 0)
        m_grid->setCurrentIndex(m_filter->index(0, 0));
}

int EmojiPicker::visibleCount() const
{
    return m_filter->rowCount();
}

QString EmojiPicker::emojiAt(int row) const
{
    return m_filter->index(row, 0).data(Qt::DisplayRole).toString();
}

void EmojiPicker::choose(int row)
{
    activated(m_filter->index(row, 0));
}

void EmojiPicker::activated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    emit chosen(index.data(Qt::DisplayRole).toString());
}

void EmojiPicker::jumpToGroup(int group)
{
    m_search->clear();
    const QModelIndexList found =
        m_filter->match(m_filter->index(0, 0), groupRole, group, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    m_grid->setCurrentIndex(found.first());
    m_grid->scrollTo(found.first(), QAbstractItemView::PositionAtTop);
}

void EmojiPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool EmojiPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Typing filters; Return in the field takes the first match; arrows move in the grid.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activated(m_grid->currentIndex().isValid() ? m_grid->currentIndex()
                                                       : m_filter->index(0, 0));
            return true;
        case Qt::Key_Escape:
            emit cancelled();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            m_grid->setFocus();
            return false;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace scrivlet
