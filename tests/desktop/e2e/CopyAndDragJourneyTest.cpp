// SPDX-License-Identifier: GPL-3.0-or-later
// A person marks a capture, copies it and pastes it elsewhere, then drags it out into another
// program's window: both other programs get the marked picture and its file.
#include "CaptureJourney.h"
#include "PatternScreen.h"

#include "../platform/DesktopTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace scrivlet::e2e {
namespace {

using CopyAndDragJourney = CaptureJourney;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The one local file a text/uri-list names, or an empty path.
QString onlyFileIn(const QByteArray& uriList)
{
    const QList<QByteArray> lines = uriList.trimmed().split('\n');
    if (lines.size() != 1)
        return {};
    const QUrl url(QString::fromUtf8(lines.front().trimmed()));
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Another program's window that takes one drop and writes down what it got
// (tests/support/DropTarget.cpp).
class DropTarget {
public:
    DropTarget()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(SCRIVLET_DROP_TARGET), {m_received.path()});
    }
    ~DropTarget()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    // Waits until its window is on screen and answers where; empty when it did not come.
    QRect waitForWindow(int timeoutMs)
    {
        if (!m_process.waitForStarted(timeoutMs) ||
            !test::waitUntil([&] { return m_process.canReadLine(); }, timeoutMs))
            return {};
        const QStringList ready =
            QString::fromUtf8(m_process.readLine()).simplified().split(QLatin1Char(' '));
        if (ready.size() != 5 || ready[0] != QLatin1String("ready"))
            return {};
        return {ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt()};
    }
    bool hasReceived() const { return QDir(m_received.path()).exists(QStringLiteral("formats")); }
    QStringList formats() const
    {
        return QString::fromUtf8(readFile(m_received.filePath(QStringLiteral("formats"))))
            .split(QLatin1Char('\n'));
    }
    QByteArray data(const QString& format) const
    {
        const qsizetype index = formats().indexOf(format);
        return index < 0 ? QByteArray()
                         : readFile(m_received.filePath(QStringLiteral("data-%1").arg(index)));
    }
    QByteArray urls() const { return readFile(m_received.filePath(QStringLiteral("urls"))); }

private:
    QTemporaryDir m_received;
    QProcess m_process;
};

TEST_F(CopyAndDragJourney, CopyAndDragOutHandOverTheMarkedPictureAndItsFile)
{
    const PatternScreen pattern;
    startInTray();
    ASSERT_TRUE(startCapture(QStringLiteral("ctrl+shift+5"))) << "no capture overlay came";
    const QRect area(360, 200, 320, 240);
    desktop.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    const Desktop::Window editor = waitForCaptureEditor();
    ASSERT_TRUE(editor);
    const QImage fresh = settledLook(editor);
    QImage captured(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            captured.setPixel(x, y, PatternScreen::colorAt(area.topLeft() + QPoint(x, y)));
    const QRect shown = findShown(fresh, captured);
    ASSERT_FALSE(shown.isEmpty()) << "the editor does not show the dragged area";

    // A level arrow across the middle, with the tool the editor starts with.
    dragOnShown(editor, shown, {0.2, 0.5}, {0.8, 0.5});
    desktop.key({QStringLiteral("Escape")});
    const QImage marked = waitForChange(editor, fresh);
    step(QStringLiteral("drew an arrow"));
    // Where the arrow's shaft is, and a corner far from it.
    const QPoint onArrow(area.width() / 2, area.height() / 2);
    const QPoint farCorner(4, 4);
    const auto expectMarked = [&](const QImage& picture, const char* what) {
        ASSERT_EQ(picture.size(), area.size()) << what;
        EXPECT_NE(picture.pixel(onArrow), captured.pixel(onArrow)) << what << " has no arrow";
        EXPECT_EQ(picture.pixel(farCorner), captured.pixel(farCorner))
            << what << " is not the captured area";
    };

    desktop.key({QStringLiteral("ctrl+shift+c")});
    QList<QByteArray> targets;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            targets = clipboard(QStringLiteral("TARGETS")).split('\n');
            return targets.contains("image/png") && targets.contains("text/uri-list");
        },
        kWaitMs))
        << "the clipboard offers " << clipboard(QStringLiteral("TARGETS")).toStdString();
    step(QStringLiteral("copied"));
    const QByteArray png = clipboard(QStringLiteral("image/png"));
    expectMarked(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32),
                 "the copied picture");
    const QString copiedFile = onlyFileIn(clipboard(QStringLiteral("text/uri-list")));
    ASSERT_FALSE(copiedFile.isEmpty()) << "the copied file URL is not one local file";
    EXPECT_EQ(readFile(copiedFile), png) << "the copied file is not the copied picture";

    // Share > Drag turns the picture into one to drag; it goes with the drop. (Alt held does
    // too, but the window manager here moves windows with an Alt-drag.)
    DropTarget target;
    const QRect drop = target.waitForWindow(kWaitMs);
    ASSERT_FALSE(drop.isEmpty()) << "the drop target did not come";
    desktop.activate(editor);
    const QImage beforeDrag = settledLook(editor);
    // The share button is the toolbar's last item. The first time, a tip about the menu comes
    // before it, and goes with its button.
    const std::vector<Desktop::Window> beforeShare = desktop.windowsOf(app.pid());
    desktop.click(toolbarItems(editor).back());
    // A tip shades the whole screen; its "Got It" button sits at the bottom right of the panel
    // in the middle.
    const auto dismissTip = [&](const std::vector<Desktop::Window>& before, const char* about) {
        const Desktop::Window tip = waitForNewWindow(before);
        ASSERT_TRUE(tip) << "no tip about " << about << " came";
        settledLook(tip);
        step(QStringLiteral("the tip about %1").arg(QString::fromLatin1(about)));
        desktop.click(desktop.geometry(tip).center() + QPoint(149, 128));
        ASSERT_TRUE(test::waitUntil([&] { return !desktop.isShown(tip); }, kWaitMs));
    };
    dismissTip(beforeShare, "the share menu");
    ASSERT_FALSE(HasFatalFailure());
    Desktop::Window menu = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (menu = desktop.popupOf(app.pid())) != 0; }, kWaitMs))
        << "the share menu did not come";
    settledLook(menu);
    step(QStringLiteral("the share menu"));
    // Drag is the menu's last item: one step up from the first.
    const std::vector<Desktop::Window> beforeDragMode = desktop.windowsOf(app.pid());
    desktop.key({QStringLiteral("Up"), QStringLiteral("Return")});
    dismissTip(beforeDragMode, "dragging");
    ASSERT_FALSE(HasFatalFailure());
    waitForChange(editor, beforeDrag);
    step(QStringLiteral("Drag makes the picture draggable"));
    // The picture shrinks about its middle, under the "Drag" message; a point near its corner
    // stays on the picture itself.
    const QPoint from = desktop.geometry(editor).topLeft() + shown.center() +
                        QPoint(-shown.width() / 4, shown.height() / 4);
    const auto at = [](QPoint p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()),
                           QString::number(p.y())};
    };
    // The drag runs a protocol of its own between the two programs; a hand takes a moment
    // between the moves, and so does this gesture.
    const QStringList pause{QStringLiteral("sleep"), QStringLiteral("0.3")};
    test::xdotool(at(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + pause +
                  at(from + QPoint(-20, 0)) + pause + at(drop.center() + QPoint(10, 0)) + pause +
                  at(drop.center()) + pause +
                  QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([&] { return target.hasReceived(); }, kWaitMs))
        << "nothing was dropped";
    step(QStringLiteral("dropped into the other program"));
    expectMarked(QImage::fromData(target.data(QStringLiteral("image/png")), "PNG")
                     .convertToFormat(QImage::Format_RGB32),
                 "the dropped picture");
    const QString droppedFile = onlyFileIn(target.urls());
    ASSERT_FALSE(droppedFile.isEmpty()) << "the drop brought no file";
    expectMarked(QImage(droppedFile).convertToFormat(QImage::Format_RGB32), "the dropped file");

    // With the drop the mode ends: the picture is back at full size and the "Drag" message is
    // gone, every pixel of it.
    desktop.activate(editor);
    QImage afterDrop;
    const bool back = waitForLook(editor, marked, &afterDrop);
    step(QStringLiteral("back from Drag"));
    EXPECT_TRUE(back) << "the editor does not look as it did before Drag once the picture is "
                         "dropped";
}

} // namespace
} // namespace scrivlet::e2e
