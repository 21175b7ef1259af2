// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JourneyTest.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace scrivlet::e2e {

// The base of the journeys that start from a capture: the program waits in the tray, as after
// a login, and a system-wide shortcut starts the capture tool over the desktop. What the journey
// captured is then found in the editor window by its pixels, and what the program wrote (saved
// files, the clipboard) is read as another program would read it.
class CaptureJourney : public JourneyTest {
protected:
    // Starts the program with no file and waits until its tray icon is up and it holds the
    // system-wide shortcuts.
    void startInTray();
    // Presses the system-wide shortcut `keys` and waits until the capture overlay has taken the
    // keyboard; false when it did not.
    bool startCapture(const QString& keys);
    // Waits for the editor window a capture opens (the program's first window that is not a
    // dialog) and makes it active; 0 when none came.
    Desktop::Window waitForCaptureEditor();

    // Where `picture` shows whole and pixel for pixel in `look`, or an empty rectangle.
    static QRect findShown(const QImage& look, const QImage& picture);
    // The screen point at `fraction` (of the width and the height) of the area `shown` of
    // `window`'s look.
    QPoint onShown(Desktop::Window window, const QRect& shown, QPointF fraction);
    // Drags from one point of the shown picture to another (fractions, as above).
    void dragOnShown(Desktop::Window window, const QRect& shown, QPointF from, QPointF to);

    // The picture part of the window: `expected` is compared only there, so which tool the
    // toolbar shows does not count. Waits until the window shows it; `last` gets the last look.
    bool waitForPicture(Desktop::Window window, const QRect& shown, const QImage& expected,
                        QImage* last = nullptr);
    // Waits for a window of the program that `before` does not hold (a pop-over, a picker) and
    // answers it, or 0.
    Desktop::Window waitForNewWindow(const std::vector<Desktop::Window>& before);

    // The rows of a look that hold dark text or icons, top to bottom, as [top, bottom) pairs:
    // the menu bar's titles, the window's title and the toolbar come first.
    static std::vector<std::pair<int, int>> darkBands(const QImage& look);
    // The middle of the editor's own title (below the menu bar), on the screen.
    QPoint titleOf(Desktop::Window editor);
    // The middle of each item of the editor's toolbar, left to right, on the screen: the tools
    // (arrow, text, overlay, shape, pen, pixelate, crop, emoji), then the style controls.
    std::vector<QPoint> toolbarItems(Desktop::Window editor);

    // Saves the picture of `editor` as a person does: Ctrl+S, the name typed over the proposed
    // one (nothing typed when `typed` is empty), Return. Waits until the dialog has gone and
    // `expected` is there, and answers whether it is.
    bool saveThroughDialog(Desktop::Window editor, const QString& typed, const QString& expected);

    // What the clipboard holds in the form `type`, as xclip reads it.
    static QByteArray clipboard(const QString& type);
};

} // namespace scrivlet::e2e
