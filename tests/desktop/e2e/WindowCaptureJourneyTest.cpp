// SPDX-License-Identifier: GPL-3.0-or-later
// A person takes one window with the system-wide shortcut and saves it: the window keeps its
// round corners clear, and the saved picture has the window's shadow around it.
#include "CaptureJourney.h"

#include "../platform/DesktopTestSupport.h"

#include <QWidget>

namespace scrivlet::e2e {
namespace {

using WindowCaptureJourney = CaptureJourney;

// The window a person takes: one colour, framed by the window manager.
class SolidWindow : public QWidget {
public:
    explicit SolidWindow(QColor color)
    {
        setWindowTitle(QStringLiteral("Window to take"));
        QPalette colors = palette();
        colors.setColor(QPalette::Window, color);
        setPalette(colors);
        setAutoFillBackground(true);
    }
};

TEST_F(WindowCaptureJourney, TheSavedWindowHasClearCornersAndItsShadow)
{
    constexpr QRgb kColor = 0xff2a9d4e;
    SolidWindow window{QColor(kColor)};
    window.setGeometry(380, 220, 360, 240);
    window.show();
    const auto id = Desktop::Window(window.winId());
    ASSERT_TRUE(test::waitUntil(
        [&] { return desktop.isShown(id) && !desktop.frameExtents(id).isNull(); }, kWaitMs))
        << "the window manager did not frame the window";
    startInTray();
    // The program's start may have put something over it.
    desktop.activate(id);
    const QRect frame = desktop.frameGeometry(id);
    const QRect client = desktop.geometry(id);
    step(QStringLiteral("the window to take"));

    ASSERT_TRUE(startCapture(QStringLiteral("ctrl+shift+6"))) << "no capture overlay came";
    step(QStringLiteral("the window capture overlay is up"));
    desktop.click(client.center());
    const Desktop::Window editor = waitForCaptureEditor();
    ASSERT_TRUE(editor);
    settledLook(editor);
    step(QStringLiteral("the editor shows the window"));

    const QString file = app.path(QStringLiteral("window.png"));
    ASSERT_TRUE(saveThroughDialog(editor, file, file));
    step(QStringLiteral("saved the window"));
    const QImage saved = QImage(file).convertToFormat(QImage::Format_ARGB32);
    // The shadow's margin, in pixels at scale 1, on every side.
    constexpr int kMargin = 4;
    ASSERT_EQ(saved.size(), frame.size() + QSize(2 * kMargin, 2 * kMargin))
        << "the window and its shadow's margin";
    const QRect windowInFile(QPoint(kMargin, kMargin), frame.size());
    const QPoint middle = windowInFile.topLeft() + (client.center() - frame.topLeft());
    EXPECT_EQ(saved.pixel(middle), kColor) << "the window's own pixels, in place";

    // The window's corners are cut round: its corner pixels hold only the shadow beneath.
    for (const QPoint corner : {windowInFile.topLeft(), windowInFile.topRight(),
                                windowInFile.bottomLeft(), windowInFile.bottomRight()}) {
        EXPECT_LT(qAlpha(saved.pixel(corner)), 255)
            << "the corner at " << corner.x() << ", " << corner.y() << " is not clear";
    }
    // Along each side the shadow is dark, fades outwards, and is gone at the picture's corners.
    const struct {
        const char* side = nullptr;
        QPoint inner;
        QPoint outward;
    } sides[] = {
        {"top", QPoint(windowInFile.center().x(), windowInFile.top() - 1), {0, -1}},
        {"bottom", QPoint(windowInFile.center().x(), windowInFile.bottom() + 1), {0, 1}},
        {"left", QPoint(windowInFile.left() - 1, windowInFile.center().y()), {-1, 0}},
        {"right", QPoint(windowInFile.right() + 1, windowInFile.center().y()), {1, 0}},
    };
    for (const auto& side : sides) {
        const QRgb next = saved.pixel(side.inner);
        const QRgb outer = saved.pixel(side.inner + side.outward * (kMargin - 1));
        EXPECT_GT(qAlpha(next), 0) << "no shadow at the " << side.side;
        EXPECT_LT(qAlpha(next), 255) << "the shadow at the " << side.side << " is opaque";
        EXPECT_LE(qGray(next), 16) << "the shadow at the " << side.side << " is not dark";
        EXPECT_LT(qAlpha(outer), qAlpha(next))
            << "the shadow at the " << side.side << " does not fade outwards";
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(saved.width() - 1, saved.height() - 1)})
        EXPECT_EQ(qAlpha(saved.pixel(corner)), 0) << "the picture's corner is not clear";
}

} // namespace
} // namespace scrivlet::e2e
