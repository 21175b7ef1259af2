// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSizeF>
#include <QWidget>

class QLabel;

namespace scrivlet {

class OverlaySpinner;
class TextView;

// The panel of an overlay message: a dark rounded rectangle (radius 5, black at 75 %) holding,
// from the top, the icon or the spinner, the message (white, 15 pixels) and an optional sub
// message (13 pixels, white, or blue and clickable when it carries a link). Text and icon cast a
// one-pixel shadow downwards.
//
// A click on the panel stays with the panel (and the view it floats in), so it never reaches
// the canvas underneath; a click on the link opens it in the browser (web links only).
class OverlayView final : public QWidget {
    Q_OBJECT
public:
    explicit OverlayView(QWidget* parent = nullptr);
    ~OverlayView() override;

    // Fills the panel and lays it out; the panel takes its size (see panelSize).
    void setMessage(const QString& message, int iconType, const QString& subMessage,
                    const QString& subMessageLink);

    // The panel's exact size, before rounding to pixels.
    QSizeF panelSize() const { return m_panelSize; }

    QLabel* messageTextField() const { return m_message; }
    TextView* subMessageTextView() const { return m_subMessage; }
    QLabel* iconImageView() const { return m_icon; }
    OverlaySpinner* throbber() const { return m_throbber; }
    // The name of the image the icon shows; empty for none.
    QString iconImageName() const { return m_iconName; }
    // The link of the sub message; empty for none.
    QString subMessageLink() const { return m_link; }

    // The link colour.
    static QColor linkColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSizeF fillSubMessage(const QString& subMessage, const QString& link);

    QLabel* m_message = nullptr;
    TextView* m_subMessage = nullptr;
    QLabel* m_icon = nullptr;
    OverlaySpinner* m_throbber = nullptr;
    QString m_iconName;
    QString m_link;
    QSizeF m_panelSize;
};

} // namespace scrivlet
