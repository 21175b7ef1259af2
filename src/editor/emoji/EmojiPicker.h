// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLayout;
class QLineEdit;
class QListView;
class QModelIndex;
class QSortFilterProxyModel;
class QStandardItemModel;
class QToolButton;

namespace scrivlet {

class EmojiCatalog;

// The emoji picker: a search field and a skin-tone choice over a grid of emoji, grouped by
// category, with a row of buttons that jump to each category. It answers with exactly one emoji
// (chosen) or nothing (cancelled, on Escape), never with typed text: the search field filters by
// name and is never read as an emoji.
//
// The skin tone applies to every figure that comes in the five tones: the grid shows such figures
// in the chosen tone, and choosing one answers with it in that tone.
//
// Emoji are drawn with the Noto Color Emoji face, each centred in a cell of its own; the grid
// shows whole rows and the picker is exactly as wide as the grid.
class EmojiPicker : public QWidget {
    Q_OBJECT
public:
    explicit EmojiPicker(const EmojiCatalog& catalog, QWidget* parent = nullptr);
    ~EmojiPicker() override;

    QLineEdit* searchField() const { return m_search; }
    QListView* grid() const { return m_grid; }
    // Shows only emoji whose name contains `text` (any case); empty shows all.
    void setFilter(const QString& text);
    // How many emoji the grid shows now.
    int visibleCount() const;
    // The emoji shown at `row` of the grid (after filtering).
    QString emojiAt(int row) const;
    // Chooses the emoji shown at `row`, as a click on it does.
    void choose(int row);

    // The figures' default (yellow) look, and the five tones (0 light to 4 dark) of the
    // catalogue's variants.
    static constexpr int defaultSkinTone = -1;
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);
    // The button that offers the skin tones.
    QToolButton* skinToneButton() const { return m_skinToneButton; }

    // The face emoji are drawn in.
    static QFont emojiFont(int pixelSize);

signals:
    void chosen(const QString& emoji);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* createGroupButtons(const EmojiCatalog& catalog);
    void createSkinToneButton();
    void jumpToGroup(int group);
    void activated(const QModelIndex& index);

    QLineEdit* m_search = nullptr;
    QListView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QToolButton* m_skinToneButton = nullptr;
    int m_skinTone = defaultSkinTone;
};

} // namespace scrivlet
