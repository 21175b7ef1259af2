// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipView.h"

#include "editor/EditorConstants.h"
#include "editor/content/OpacityLayer.h"
#include "editor/protips/ProTipImages.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace scrivlet {

namespace {

// The card's size; with kMargin the 400x180 picture at (20, 20) spans 440 - 2 * 20 = 400 points,
// exactly the card's inner width.
constexpr int kWidth = 440;
constexpr int kHeight = 330;
constexpr int kMargin = 20;
constexpr Clock::Duration kSwapDuration{100};

// A picture with the tip's light frame, which remembers the name it was made from.
class NamedImageView final : public QWidget {
public:
    NamedImageView(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(ProTipImages::size());
    }

    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a point so the 1-point border stroke falls inside the widget and on pixel
        // centres instead of being cut in half at the edges.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(frame, 3.0, 3.0);
        painter.save();
        painter.setClipPath(clip);
        // The pixmap is asked for at the widget's device pixel ratio so it stays sharp on dense
        // screens; save/restore keeps the clip off the border drawn next.
        painter.drawPixmap(rect(), ProTipImages::image(m_name, devicePixelRatioF()));
        painter.restore();
        painter.setPen(QPen(QColor(229, 229, 230), 1.0));
        painter.drawPath(clip);
    }

private:
    QString m_name;
};

// Picks the picture a tip starts with: the drag, copy and upload tips have their own, and any
// other identifier, the share tip included, starts on the image form of the share menu.
QString firstImageFor(const QString& identifier)
{
    if (identifier == proTips::dragTip)
        return ProTipImages::drag;
    if (identifier == proTips::copyTip)
        return ProTipImages::copy;
    if (identifier == proTips::uploadTip)
        return ProTipImages::upload;
    return proTips::shareImage;
}

} // namespace

ProTipView::ProTipView(const QString& identifier, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_identifier(identifier), m_defaults(defaults), m_label(new QLabel(this)),
      m_suppress(new QCheckBox(tr("Don't show tips"), this)),
      m_button(new QPushButton(tr("Got It"), this))
{
    resize(kWidth, kHeight);
    m_imageView = makeImageView(firstImageFor(identifier));

    // The label sits 14 points under the picture: y = 20 + 180 + 14 = 214, 400 wide and 52 high,
    // ending at 266, above the check box at 330 - 20 - 30 = 280.
    m_label->setGeometry(kMargin, kMargin + ProTipImages::size().height() + 14,
                         kWidth - 2 * kMargin, 52);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(15);
    m_label->setFont(font);

    m_suppress->setGeometry(kMargin, kHeight - kMargin - 30, 240, 30);
    m_suppress->setChecked(m_defaults.boolValue(proTipKeys::suppress));
    // Ticking turns automatic tips off at once, and a change made elsewhere shows here.
    connect(m_suppress, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults.setValue(proTipKeys::suppress, on); });
    // No loop arises: setChecked emits toggled only when the state changes, so the value the
    // lambda above wrote comes back as a no-op.
    m_suppressObservation = m_defaults.observe(proTipKeys::suppress, [this](const Change&) {
        m_suppress->setChecked(m_defaults.boolValue(proTipKeys::suppress));
    });

    m_button->setGeometry(kWidth - kMargin - 100, kHeight - kMargin - 32, 100, 32);
    m_button->setDefault(true);
    // Closes the top-level window holding the card, not only the card.
    connect(m_button, &QPushButton::clicked, this, [this] { window()->close(); });
}

ProTipView::~ProTipView()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("ProTipView", this)));
}

QWidget* ProTipView::makeImageView(const QString& name)
{
    // Parented to the view, so it is deleted with it; show() is needed because a child made after
    // its parent is visible stays hidden otherwise.
    auto* view = new NamedImageView(name, this);
    view->move(kMargin, kMargin);
    view->show();
    return view;
}

QString ProTipView::imageName() const
{
    // The cast holds because m_imageView is only ever set from makeImageView.
    return static_cast<NamedImageView*>(m_imageView)->name();
}

bool ProTipView::isSwappingImage() const
{
    return m_incomingImageView != nullptr;
}

void ProTipView::toggleImage()
{
    // A swap still fading in ends now, so two never overlap.
    if (m_incomingLayer)
        m_incomingLayer->removeOpacityAnimation();
    // From the image form to the link form and back; any other picture goes to the image form.
    const QString next =
        imageName() == proTips::shareImage ? proTips::shareLinkImage : proTips::shareImage;
    m_incomingImageView = makeImageView(next);
    m_incomingImageView->setGeometry(m_imageView->geometry());
    m_incomingLayer = std::make_unique<OpacityLayer>(m_incomingImageView);
    // Starts hidden; the animation runs from 0 to 1 and the last setOpacity states the end value.
    m_incomingLayer->setOpacity(0.0);
    m_incomingLayer->addOpacityAnimation(0.0, 1.0, kSwapDuration,
                                         [this](bool) { imageSwapDidStop(); });
    m_incomingLayer->setOpacity(1.0);
}

void ProTipView::imageSwapDidStop()
{
    // Does nothing when no swap is pending, so a second call for the same swap cannot delete the
    // shown picture.
    if (!m_incomingImageView)
        return;
    delete m_imageView;
    m_imageView = m_incomingImageView;
    m_incomingImageView = nullptr;
    // The layer stays with its picture until the next swap: this runs inside its handler.
}

void ProTipView::setButtonTransparent()
{
    // The button takes ownership of the effect; at opacity 0 nothing of the button is painted, yet
    // it still takes clicks.
    auto* effect = new QGraphicsOpacityEffect(m_button);
    effect->setOpacity(0.0);
    m_button->setGraphicsEffect(effect);
}

void ProTipView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 4.0, 4.0);
    // Only the rounded card is filled; outside its corners nothing is painted, so what lies behind
    // shows through, and the children paint on top.
    painter.fillPath(card, Qt::white);
}

} // namespace scrivlet
