// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/WindowSizing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace scrivlet {

namespace {

const QString keeperName = QStringLiteral("scrivlet-window-screen-keeper");

double sideFor(double wanted, double visible, double minimum)
{
    if (wanted > visible)
        return visible;
    return std::max(wanted, minimum);
}

double placed(double origin, double length, double areaOrigin, double areaLength)
{
    return std::clamp(origin, areaOrigin, areaOrigin + areaLength - length);
}

bool isFramed(const QWidget& window)
{
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// The window manager's frame around `window`. Windows of one program get the same frame, so the
// last one seen stands for that of a window not framed yet.
QMargins frameMargins(const QWidget& window)
{
    // Until then, a title bar and thin borders on the generous side: a guess that is too small
    // costs a second resize once the real frame is known.
    static QMargins lastSeen(4, 36, 4, 4);
    if (isFramed(window))
        lastSeen = window.windowHandle()->frameMargins();
    return lastSeen;
}

const QScreen* screenOf(const QWidget& window)
{
    if (const QScreen* screen = window.screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

// Puts the frame of a framed `window` at `frame` inside the screen's available area.
void placeFrame(QWidget& window, QRect frame, QMargins margins)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const Rect inside = WindowSizing::frameInsideArea(
        Rect::fromQt(QRectF(frame)), Rect::fromQt(QRectF(screen->availableGeometry())));
    const QRect client = inside.toQt().toRect().marginsRemoved(margins);
    if (client == window.geometry())
        return;
    // A minimum larger than the screen would hold the window over its edge.
    window.setMinimumSize(window.minimumSize().boundedTo(client.size()));
    window.setGeometry(client);
}

// Keeps a window inside its screen each time it has been shown and framed. A window sized for its
// content before it was framed is sized again then, with its real frame (and whatever joined the
// window since, such as a menu bar) in place of the guess, unless it was given another size since.
class ScreenKeeper : public QObject {
public:
    // The window's one keeper.
    static ScreenKeeper& of(QWidget& window)
    {
        if (auto* keeper = dynamic_cast<ScreenKeeper*>(
                window.findChild<QObject*>(keeperName, Qt::FindDirectChildrenOnly)))
            return *keeper;
        return *new ScreenKeeper(window);
    }

    // The window has just been sized for `content` shown in `contentView`, unframed.
    void sizedUnframed(Size content, const QWidget* contentView)
    {
        m_unframed = UnframedSizing{content, contentView, m_window->size()};
    }
    void sizedFramed() { m_unframed.reset(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWindow* handle = m_window->windowHandle();
        // The widget is shown before its window is mapped; the window manager frames the window
        // on mapping, and the window's first exposure comes after that.
        if (watched == m_window && event->type() == QEvent::Show && handle) {
            handle->installEventFilter(this);
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            handle->removeEventFilter(this);
            const std::optional<UnframedSizing> sizing = std::exchange(m_unframed, std::nullopt);
            if (sizing && sizing->windowSize == m_window->size()) {
                WindowSizing::resizeForContentSize(*m_window, sizing->content,
                                                   sizing->contentView.data());
            } else {
                const QMargins margins = frameMargins(*m_window);
                placeFrame(*m_window, m_window->geometry().marginsAdded(margins), margins);
            }
        }
        return false;
    }

private:
    struct UnframedSizing {
        Size content;
        QPointer<const QWidget> contentView;
        QSize windowSize;
    };

    explicit ScreenKeeper(QWidget& window) : QObject(&window), m_window(&window)
    {
        setObjectName(keeperName);
        window.installEventFilter(this);
    }

    QWidget* m_window;
    std::optional<UnframedSizing> m_unframed;
};

} // namespace

Size WindowSizing::frameSizeForContentSize(Size content, Size visibleArea, double extraHeight,
                                           Size minimumSize)
{
    return {sideFor(content.width + margin, visibleArea.width, minimumSize.width),
            sideFor(content.height + margin + extraHeight, visibleArea.height, minimumSize.height)};
}

Rect WindowSizing::frameInsideArea(Rect frame, Rect area)
{
    const double width = std::min(frame.width(), area.width());
    const double height = std::min(frame.height(), area.height());
    return {placed(frame.x(), width, area.x(), area.width()),
            placed(frame.y(), height, area.y(), area.height()), width, height};
}

void WindowSizing::resizeForContentSize(QWidget& window, Size content, const QWidget* contentView)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QSize visible = screen->availableGeometry().size();
    const QMargins margins = frameMargins(window);
    const QSize decoration(margins.left() + margins.right(), margins.top() + margins.bottom());
    // All of the frame's height that is not content: the window manager's title bar as well as
    // our own header and toolbar.
    const double extra =
        contentView ? window.height() + decoration.height() - contentView->height() : 0;
    const QSize minimum = window.minimumSize() + decoration;
    const Size frame = frameSizeForContentSize(content, Size::fromQt(QSizeF(visible)), extra,
                                               Size::fromQt(QSizeF(minimum)));
    const QSize frameSize(int(std::ceil(frame.width)), int(std::ceil(frame.height)));
    if (isFramed(window)) {
        placeFrame(
            window,
            QRect(window.geometry().topLeft() - QPoint(margins.left(), margins.top()), frameSize),
            margins);
        ScreenKeeper::of(window).sizedFramed();
    } else {
        window.resize(frameSize - decoration);
        ScreenKeeper::of(window).sizedUnframed(content, contentView);
    }
}

} // namespace scrivlet
