// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onboarding/OnboardingWindowController.h"

#include "app/AppConstants.h"
#include "app/onboarding/OnboardingShortcutView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/LinkOpener.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int kPictureSide = 32;

// The tiles' pictures, drawn in a 32-point square in the text colour.
QIcon drawnPicture(const QString& subject, const QColor& ink)
{
    // Drawn at twice the size with device pixel ratio 2, so the 32-point coordinates below stay
    // sharp on dense screens.
    QPixmap pixmap(kPictureSide * 2, kPictureSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (subject == QLatin1String("crosshair")) {
        // Crosshair: a ring of radius 9 around the centre, with four ticks running from the
        // square's edges into the ring.
        p.drawEllipse(QPointF(16, 16), 9, 9);
        for (const auto& [a, b] : {std::pair{QPointF(16, 2), QPointF(16, 11)},
                                   std::pair{QPointF(16, 21), QPointF(16, 30)},
                                   std::pair{QPointF(2, 16), QPointF(11, 16)},
                                   std::pair{QPointF(21, 16), QPointF(30, 16)}})
            p.drawLine(a, b);
    } else if (subject == QLatin1String("window")) {
        // Window: a frame with a line under its title bar.
        p.drawRoundedRect(QRectF(4, 7, 24, 19), 2, 2);
        p.drawLine(QPointF(4, 12), QPointF(28, 12));
    } else {
        // Any other subject gets the clipboard: a board with a filled clip on its top edge.
        p.drawRoundedRect(QRectF(7, 6, 18, 22), 2, 2);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(12, 3, 8, 5), 1.5, 1.5);
    }
    return QIcon(pixmap);
}

} // namespace

OnboardingWindowController::OnboardingWindowController(UserDefaults& defaults,
                                                       const ShortcutTexts& shortcuts,
                                                       Perform perform,
                                                       std::function<void(QWidget*)> willClose)
    : m_defaults(defaults), m_perform(std::move(perform))
{
    // The window has no parent and the controller becomes its child, so deleting the window on
    // close deletes the controller too.
    m_window = new OnboardingWindow;
    setParent(m_window);
    // The callback hands over the window, still alive because closeEvent runs before the deletion.
    m_window->setWillClose([this, willClose = std::move(willClose)] {
        if (willClose)
            willClose(m_window);
    });

    m_close = new QPushButton(QStringLiteral("\u00d7"), m_window);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setFlat(true);
    m_close->setFixedSize(24, 24);
    auto* title = new QLabel(QStringLiteral("Welcome to Scrivlet"), m_window);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* intro = new QLabel(
        QStringLiteral("Capture the screen, mark it up and share it. Start with one of these, "
                       "or use the shortcuts any time."),
        m_window);
    intro->setWordWrap(true);
    auto* top = new QVBoxLayout;
    top->addWidget(m_close, 0, Qt::AlignLeft);
    top->addWidget(title, 0, Qt::AlignHCenter);
    top->addWidget(intro);

    auto* tiles = new QHBoxLayout;
    // Each tile's object name is its action, so a tile can be found by the command it sends.
    tiles->addWidget(m_crosshair =
                         addTile(QStringLiteral("crosshair"), QStringLiteral("Capture an area"),
                                 shortcuts.crosshair, app::actions::crosshairSnapshot));
    tiles->addWidget(m_windowSnapshot =
                         addTile(QStringLiteral("window"), QStringLiteral("Capture a window"),
                                 shortcuts.window, app::actions::windowSnapshot));
    tiles->addWidget(m_clipboard =
                         addTile(QStringLiteral("clipboard"), QStringLiteral("Open the clipboard"),
                                 shortcuts.clipboard, app::actions::imageFromClipboard));

    m_showWindow = new QCheckBox(QStringLiteral("Show this window when Scrivlet starts"), m_window);
    m_showWindow->setObjectName(QStringLiteral("showWindowButton"));
    // The box shows the inverse of the stored flag: a stored true leaves it unchecked.
    m_showWindow->setChecked(!m_defaults.boolValue(app::keys::userWantsOnboardingHidden));
    m_ok = new QPushButton(QStringLiteral("Got it"), m_window);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showWindow, 1);
    bottom->addWidget(m_ok);

    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(16, 10, 16, 16);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(tiles);
    // The link row appears only when makeMobileAppView returns a widget.
    if (QWidget* mobile = makeMobileAppView())
        layout->addWidget(mobile);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    // Focus starts on Got it.
    m_ok->setFocus();

    // Both the close button and Got it just close the window; the setting is written only by the
    // box's own clicks.
    connect(m_close, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
    // QCheckBox::clicked fires on user toggles, not on the setChecked above, so opening the window
    // writes nothing.
    connect(m_showWindow, &QCheckBox::clicked, this, [this] { showWindowButtonPressed(); });
}

OnboardingWindowController::~OnboardingWindowController() = default;

OnboardingShortcutView* OnboardingWindowController::addTile(const QString& picture,
                                                            const QString& title,
                                                            const QString& shortcut,
                                                            const QString& action)
{
    auto* tile = new OnboardingShortcutView(
        drawnPicture(picture, m_window->palette().color(QPalette::WindowText)), title, m_window);
    tile->setObjectName(action);
    tile->setShortcutString(shortcut);
    // The action is copied into the lambda, and each click sends it through m_perform.
    connect(tile, &OnboardingShortcutView::clicked, this, [this, action] { m_perform(action); });
    return tile;
}

// Only where the installation names the store page.
QWidget* OnboardingWindowController::makeMobileAppView()
{
    // A missing or empty link value leaves out the row.
    if (m_defaults.stringValue(app::keys::mobileAppLink).value_or(QString()).isEmpty())
        return nullptr;
    auto* view = new QWidget(m_window);
    view->setObjectName(QStringLiteral("mobileAppView"));
    auto* link = new QPushButton(QStringLiteral("Get Scrivlet for your phone"), view);
    link->setFlat(true);
    auto* layout = new QHBoxLayout(view);
    layout->addStretch();
    layout->addWidget(link);
    layout->addStretch();
    connect(link, &QPushButton::clicked, this, [this] { openMobileDownloadLink(); });
    return view;
}

void OnboardingWindowController::closeButtonPressed()
{
    m_window->close();
}

void OnboardingWindowController::showWindowButtonPressed()
{
    // An unchecked box stores true, which keeps the window from opening at the next launch.
    m_defaults.setValue(app::keys::userWantsOnboardingHidden, !m_showWindow->isChecked());
}

void OnboardingWindowController::openMobileDownloadLink()
{
    // The link is read again when pressed, so a value changed after the window opened is the one
    // used.
    LinkOpener::openWebLink(
        QUrl(m_defaults.stringValue(app::keys::mobileAppLink).value_or(QString())));
}

} // namespace scrivlet
