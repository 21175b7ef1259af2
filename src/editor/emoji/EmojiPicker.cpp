// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/emoji/EmojiPicker.h"

#include "editor/emoji/EmojiCatalog.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Item roles above Qt::UserRole: the name feeds the search filter, the group feeds jumpToGroup,
// and the variants hold the looks that setSkinTone picks from.
constexpr int nameRole = Qt::UserRole + 1;
constexpr int groupRole = Qt::UserRole + 2;
constexpr int variantsRole = Qt::UserRole + 3;
// One cell's side in pixels. It is the grid size, the delegate's size hint, and the width of every
// button on the top rows.
constexpr int cell = 34;
constexpr int emojiPixels = 22;
constexpr int buttonEmojiPixels = 16;
// The grid is fixed at 9 columns with 7 rows visible; the constructor turns these into the
// widget's size.
constexpr int columns = 9;
constexpr int visibleRows = 7;

// The raised hand that shows each skin tone on the tone button and in its menu.
const QString toneSampleEmoji = QStringLiteral("\u270B");

// Draws an emoji centred in its cell. The view's own drawing puts an item's text at the top of a
// rectangle as tall as the font's nominal size, which a colour emoji overhangs and is cut at.
class EmojiCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The option is filled from the index with its text cleared, so the style draws only the
        // hover or selection panel; the emoji is drawn over it afterwards.
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, view);
        painter->save();
        painter->setFont(EmojiPicker::emojiFont(emojiPixels));
        painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {cell, cell};
    }
};

// Tones 0 to 4 go from light to dark; any other value gets the default name.
QString toneName(int tone)
{
    switch (tone) {
    case 0:
        return EmojiPicker::tr("Light Skin Tone");
    case 1:
        return EmojiPicker::tr("Medium-Light Skin Tone");
    case 2:
        return EmojiPicker::tr("Medium Skin Tone");
    case 3:
        return EmojiPicker::tr("Medium-Dark Skin Tone");
    case 4:
        return EmojiPicker::tr("Dark Skin Tone");
    default:
        return EmojiPicker::tr("Default Skin Tone");
    }
}

// The sample hand in `tone`.
QString toneSample(int tone)
{
    // Any tone outside 0 to 4 gives the bare hand, with no modifier.
    if (tone < 0 || tone >= EmojiCatalog::skinToneCount)
        return toneSampleEmoji;
    // One modifier code point is appended, counted from the first skin-tone modifier: tone 2 gives
    // the hand followed by the third modifier.
    return toneSampleEmoji +
           QString::fromUcs4(std::u32string(1, char32_t(0x1F3FB + tone)).data(), 1);
}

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
        if (!entry.variants.isEmpty())
            item->setData(QStringList{entry.emoji} + entry.variants, variantsRole);
        item->setToolTip(entry.name);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    // The search matches against the name role, not against the emoji shown. The rows used by
    // visibleCount, emojiAt and choose are rows of this proxy, not of the model.
    m_filter->setFilterRole(nameRole);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    // Keys typed in the field pass through eventFilter first.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &EmojiPicker::setFilter);
    createSkinToneButton();

    m_grid = new QListView(this);
    // Icon mode with static movement and a fixed grid size lays the items out as cells that cannot
    // be dragged; Adjust lays them out again when the view is resized.
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    m_grid->setSpacing(0);
    m_grid->setGridSize(QSize(cell, cell));
    m_grid->setItemDelegate(new EmojiCellDelegate(m_grid));
    m_grid->setModel(m_filter);
    // Room for whole cells only, and the scroll bar always there, so the columns never change.
    // The view starts a new row once a cell would reach its last pixel column, hence one more.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Example: with frame width f and a scroll bar of width w, the width is 9·34 + 1 + w + 2f =
    // 307 + w + 2f and the height is 7·34 + 2f = 238 + 2f.
    const int frame = 2 * m_grid->frameWidth();
    m_grid->setFixedSize(columns * cell + 1 + m_grid->verticalScrollBar()->sizeHint().width() +
                             frame,
                         visibleRows * cell + frame);
    connect(m_grid, &QListView::activated, this, &EmojiPicker::activated);
    // A click and an activation both go to the same slot, which emits chosen.
    connect(m_grid, &QListView::clicked, this, &EmojiPicker::activated);

    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    top->addWidget(m_search);
    top->addWidget(m_skinToneButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize holds the picker at its layout's size hint, so with the grid fixed the whole
    // picker keeps one size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addLayout(createGroupButtons(catalog));
    layout->addWidget(m_grid);
    // Focusing the picker focuses the search field, so typing filters at once.
    setFocusProxy(m_search);
}

EmojiPicker::~EmojiPicker() = default;

// One button per category, showing its first emoji, each as wide as a cell of the grid.
QLayout* EmojiPicker::createGroupButtons(const EmojiCatalog& catalog)
{
    auto* groups = new QHBoxLayout();
    groups->setSpacing(0);
    // g matches Entry::group. A group with no entries gets no button, so buttons and groups need
    // not pair up one to one.
    for (int g = 0; g < catalog.groups().size(); ++g) {
        const auto first = std::find_if(catalog.entries().begin(), catalog.entries().end(),
                                        [g](const EmojiCatalog::Entry& e) { return e.group == g; });
        if (first == catalog.entries().end())
            continue;
        auto* button = new QToolButton(this);
        // The button shows the entry's emoji as parsed; a later tone change does not alter it.
        button->setText(first->emoji);
        button->setFont(emojiFont(buttonEmojiPixels));
        button->setToolTip(catalog.groups()[g]);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Each button is as wide as a cell and 6 pixels shorter than one.
        button->setFixedSize(cell, cell - 6);
        connect(button, &QToolButton::clicked, this, [this, g] { jumpToGroup(g); });
        groups->addWidget(button);
    }
    groups->addStretch();
    return groups;
}

// A button showing the hand in the present tone, with a menu of the six.
void EmojiPicker::createSkinToneButton()
{
    m_skinToneButton = new QToolButton(this);
    m_skinToneButton->setFont(emojiFont(buttonEmojiPixels));
    m_skinToneButton->setToolTip(tr("Skin Tone"));
    m_skinToneButton->setAutoRaise(true);
    m_skinToneButton->setFocusPolicy(Qt::NoFocus);
    m_skinToneButton->setPopupMode(QToolButton::InstantPopup);
    m_skinToneButton->setFixedSize(cell, cell - 6);
    m_skinToneButton->setText(toneSample(defaultSkinTone));
    auto* menu = new QMenu(m_skinToneButton);
    // A QActionGroup is exclusive by default, so checking one tone unchecks the others.
    auto* choices = new QActionGroup(menu);
    for (int tone = defaultSkinTone; tone < EmojiCatalog::skinToneCount; ++tone) {
        QAction* action = menu->addAction(toneSample(tone) + QStringLiteral("  ") + toneName(tone));
        action->setCheckable(true);
        action->setChecked(tone == m_skinTone);
        // The tone is stored on the action so that setSkinTone can find the action to check by its
        // data.
        action->setData(tone);
        choices->addAction(action);
        connect(action, &QAction::triggered, this, [this, tone] { setSkinTone(tone); });
    }
    m_skinToneButton->setMenu(menu);
}

void EmojiPicker::setSkinTone(int tone)
{
    // A tone out of range, or the tone already in use, changes nothing.
    if (tone < defaultSkinTone || tone >= EmojiCatalog::skinToneCount || tone == m_skinTone)
        return;
    m_skinTone = tone;
    m_skinToneButton->setText(toneSample(tone));
    for (QAction* action : m_skinToneButton->menu()->actions())
        action->setChecked(action->data().toInt() == tone);
    // Index 0 of the looks is the default one, the tones follow.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        const QStringList looks = item->data(variantsRole).toStringList();
        // Items without variants keep their text. Setting the text changes the display role, so
        // the grid and chosen both use the toned emoji, while the name filter is unaffected.
        // Example: tone 0 picks looks[1], the lightest.
        if (!looks.isEmpty())
            item->setText(looks[tone + 1]);
    }
}

void EmojiPicker::setFilter(const QString& text)
{
    // An empty or blank search shows every entry. The first match becomes current, so Return in
    // the field takes it.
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
    // A row outside the filtered range gives an invalid index and so an empty string.
    return m_filter->index(row, 0).data(Qt::DisplayRole).toString();
}

void EmojiPicker::choose(int row)
{
    // A row out of range reaches activated as an invalid index, and nothing is emitted.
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
    // Clearing the search resets the filter through textChanged and setFilter. match then searches
    // every row for the first item of the group.
    m_search->clear();
    const QModelIndexList found =
        m_filter->match(m_filter->index(0, 0), groupRole, group, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    m_grid->setCurrentIndex(found.first());
    // The group's first emoji is scrolled to the top row of the grid.
    m_grid->scrollTo(found.first(), QAbstractItemView::PositionAtTop);
}

void EmojiPicker::keyPressEvent(QKeyEvent* event)
{
    // Escape pressed elsewhere in the picker cancels too; the field's own Escape is handled in
    // eventFilter.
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
            // With no current index the first filtered row is used; if no rows match, the index is
            // invalid and nothing is emitted. Returning true keeps the key from the field.
            activated(m_grid->currentIndex().isValid() ? m_grid->currentIndex()
                                                       : m_filter->index(0, 0));
            return true;
        case Qt::Key_Escape:
            emit cancelled();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Returning false lets this press still go to the field; only later arrow keys reach
            // the grid, which now has the focus.
            m_grid->setFocus();
            return false;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace scrivlet
