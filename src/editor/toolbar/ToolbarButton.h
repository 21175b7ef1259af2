// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QImage>

namespace scrivlet {

// A borderless 30 x 26 toolbar button with one picture: the view of the toggle tool items, of
// the share item and of the export-action items.
//
// Its picture is drawn in full colour only when the button is off, enabled and in the main
// window (MainWindowStatus); otherwise its shape alone is drawn, in the highlight colour when the
// button is on and in a grey otherwise. A toggle button is checkable, so a click flips its state
// before its action runs; the window controller then switches the tool on again, which keeps a
// click on the active tool from turning it off.
//
// Toolbar buttons never take the keyboard focus.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Momentary, Toggle };

    static constexpr QSize itemSize{30, 26};

    explicit ToolbarButton(Kind kind, QWidget* parent = nullptr);
    ~ToolbarButton() override;

    Kind kind() const { return m_kind; }

    // The picture by its name in ToolbarImages.
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name);

    // The tool number the button stands for (-1 for none).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // On or off (a momentary button is always off).
    bool state() const { return isChecked(); }
    void setState(bool on);

    // Whether the picture is drawn in full colour now (see the class comment).
    virtual bool showsFullColour() const;

    QSize sizeHint() const override { return itemSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The look of the picture: full colour, or its shape in the on or off colour.
    QImage currentImage() const;

private:
    Kind m_kind;
    QString m_imageName;
    int m_tag = -1;
    bool m_hovered = false;
};

} // namespace scrivlet
