// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayView.h"

#include "editor/EditorConstants.h"
#include "editor/overlay/OverlayImages.h"
#include "editor/overlay/OverlayLayout.h"
#include "editor/overlay/OverlaySpinner.h"
#include "editor/text/TextView.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"
#include "platform/services/desktop/LinkOpener.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace scrivlet {

namespace {

constexpr int kMessagePixelSize = 15;
constexpr int kSubMessagePixelSize = 13;
// What a borderless text field adds to its text's width when sized to fit.
constexpr double kTextFieldPadding = 4.0;
constexpr double kCornerRadius = 5.0;

// The text and the icon cast a shadow one pixel down, black at half strength. The panel fades
// through an opacity effect, and Qt draws no effect of a child inside a parent's effect, so the
// label paints its own shadow instead of carrying a drop-shadow effect.
class ShadowedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // With neither pixmap nor text, painting falls back to QLabel's own.
        const QPixmap image = pixmap();
        if (image.isNull() && text().isEmpty()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor shadow(0, 0, 0, 128);
        if (!image.isNull()) {
            const QSizeF size = image.deviceIndependentSize();
            const QPointF at((width() - size.width()) / 2, (height() - size.height()) / 2);
            // SourceIn keeps the icon's alpha but replaces its colour with the shadow colour. That
            // gives a dark silhouette, drawn one pixel lower before the icon itself so the icon
            // covers it.
            QImage cast = image.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter tint(&cast);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(cast.rect(), shadow);
            }
            painter.drawImage(at + QPointF(0, 1), cast);
            painter.drawPixmap(at, image);
            return;
        }
        painter.setFont(font());
        painter.setPen(shadow);
        // The text is drawn twice: first in the shadow colour one pixel down, then in the
        // palette's text colour on top.
        painter.drawText(rect().translated(0, 1), int(alignment()), text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), int(alignment()), text());
    }
};

QFont systemFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

OverlayView::OverlayView(QWidget* parent)
    : QWidget(parent), m_message(new ShadowedLabel(this)), m_subMessage(new TextView(this)),
      m_icon(new ShadowedLabel(this)), m_throbber(new OverlaySpinner(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    // Plain text format keeps the message from being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(systemFont(kMessagePixelSize));
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette white = m_message->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_message->setPalette(white);

    // The text view is stripped down to a label: no frame, scroll bars, wrapping or document
    // margin, so its content fits the size that fillSubMessage measures. It also has a transparent
    // viewport and base.
    m_subMessage->setFrameShape(QFrame::NoFrame);
    m_subMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_subMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_subMessage->setLineWrapMode(QTextEdit::NoWrap);
    m_subMessage->document()->setDocumentMargin(0);
    m_subMessage->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_subMessage->viewport()->setAutoFillBackground(false);
    m_subMessage->setAttribute(Qt::WA_TranslucentBackground);
    // Mouse tracking delivers moves without a pressed button, which the event filter needs to
    // switch the cursor over the link.
    m_subMessage->viewport()->setMouseTracking(true);
    m_subMessage->viewport()->installEventFilter(this);
    QPalette clear = m_subMessage->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_subMessage->setPalette(clear);

    m_icon->setFixedSize(int(OverlayLayout::iconSide), int(OverlayLayout::iconSide));
    m_icon->setAlignment(Qt::AlignCenter);

    m_throbber->setFixedSize(int(OverlayLayout::iconSide), int(OverlayLayout::iconSide));
}

OverlayView::~OverlayView()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("OverlayView", this)));
}

QColor OverlayView::linkColor()
{
    return QColor::fromRgbF(0.137f, 0.506f, 0.969f);
}

void OverlayView::setMessage(const QString& message, int iconType, const QString& subMessage,
                             const QString& subMessageLink)
{
    m_message->setText(message);
    const QFontMetricsF messageMetrics(m_message->font());
    // The message size is its text advance plus the padding a fitted text field adds, by the
    // font's line height.
    const QSizeF messageSize(messageMetrics.horizontalAdvance(message) + kTextFieldPadding,
                             messageMetrics.height());

    std::optional<QSizeF> subMessageSize;
    // Without a sub message the link is cleared as well, which makes the event filter ignore the
    // viewport.
    if (!subMessage.isEmpty())
        subMessageSize = fillSubMessage(subMessage, subMessageLink);
    else {
        m_subMessage->clear();
        m_link.clear();
    }
    m_subMessage->setVisible(subMessageSize.has_value());

    // Icon code 0 means work in progress: the image is hidden and the spinner runs. Any other code
    // stops the spinner and shows the named image. An unknown code gives an empty name and a null
    // pixmap.
    if (iconType == 0) {
        m_icon->hide();
        m_iconName.clear();
        m_throbber->startAnimation();
    } else {
        m_throbber->stopAnimation();
        m_iconName = OverlayImages::nameForIcon(iconType);
        m_icon->setPixmap(OverlayImages::image(m_iconName, devicePixelRatioF()));
        m_icon->show();
    }

    // The layout is worked out in exact points and kept in m_panelSize; the widget is sized up to
    // whole pixels. That rounded height goes to toWidget, so each part keeps its distance from the
    // bottom edge.
    const OverlayLayout layout = OverlayLayout::compute(messageSize, subMessageSize);
    m_panelSize = layout.panel;
    const int height = int(std::ceil(layout.panel.height()));
    resize(int(std::ceil(layout.panel.width())), height);
    m_message->setGeometry(OverlayLayout::toWidget(layout.message, height));
    // Without a sub message this rectangle is the empty one from compute, and the view is hidden
    // anyway.
    m_subMessage->setGeometry(OverlayLayout::toWidget(layout.subMessage, height));
    m_icon->setGeometry(OverlayLayout::toWidget(layout.icon, height));
    // The spinner sits exactly over the icon's place.
    m_throbber->setGeometry(m_icon->geometry());
    update();
}

QSizeF OverlayView::fillSubMessage(const QString& subMessage, const QString& link)
{
    // The text goes in as plain characters with the link as an attribute: nothing in the text or
    // the link (which comes from a service) is read as markup.
    const QString text = QStringLiteral(" %1 ").arg(subMessage);
    const QFont font = systemFont(kSubMessagePixelSize);
    m_link = link;
    // Clearing before filling keeps earlier text and its formats out of the new sub message.
    m_subMessage->clear();
    m_subMessage->document()->setDefaultFont(font);
    QTextCursor cursor(m_subMessage->document());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setFont(font);
    // With no link the text is plain white. With a link the whole text becomes one anchor to it,
    // in the link colour.
    if (link.isEmpty()) {
        format.setForeground(Qt::white);
    } else {
        format.setForeground(linkColor());
        format.setAnchor(true);
        format.setAnchorHref(link);
    }
    cursor.insertText(text, format);

    const QFontMetricsF metrics(font);
    // The size comes from the same font and padded text that were inserted, so the laid-out
    // rectangle matches the content.
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

void OverlayView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // An alpha of 191 out of 255 makes the panel black at about 75 %.
    painter.fillPath(panel, QColor(0, 0, 0, 191));
}

bool OverlayView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the sub message's viewport is handled, and only while a link is set. Every path returns
    // the base filter's answer, so the text view still gets each event.
    if (watched != m_subMessage->viewport() || m_link.isEmpty())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const bool overLink = !m_subMessage->anchorAt(move->position().toPoint()).isEmpty();
        m_subMessage->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        const QString anchor = m_subMessage->anchorAt(release->position().toPoint());
        // Only a left-button release over an anchor opens it, and what opens is the anchor found
        // at that point.
        if (release->button() == Qt::LeftButton && !anchor.isEmpty())
            LinkOpener::openServiceLink(anchor);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace scrivlet
