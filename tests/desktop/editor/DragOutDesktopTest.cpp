// SPDX-License-Identifier: GPL-3.0-or-later
// Drag-out on a real X server: the Drag action turns the picture into a draggable one, and a drag
// with xdotool onto another program's window hands it the exported PNG and its file.
#include "analytics/AnalyticsConstants.h"
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentViewController.h"
#include "editor/drag/DragView.h"
#include "editor/drag/DragViewController.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/input/AltKey.h"
#include "support/SettingsGuard.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DragOutDesktop : public ::testing::Test {
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey,
                                         proTipKeys::drag,
                                         analytics::keys::anonymousId,
                                         proTipKeys::suppress,
                                         Export::fileTypeKeyForDocumentType(DocumentType::Image)};

public:
    DragOutDesktop()
    {
        UserDefaults::standard().setValue(proTipKeys::suppress, true);
        Export::registerDefaults();
        QImage pixels(480, 320, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(QColor(200, 40, 30));
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));
        document.setExport(std::make_unique<Export>(&document, QStringLiteral("Dragged")));
        document.exportSettings()->setFileType(Export::pngType);
        editor = std::make_unique<EditorDocumentWindow>(document);
    }
    ~DragOutDesktop() override
    {
        if (target.state() != QProcess::NotRunning) {
            target.kill();
            target.waitForFinished();
        }
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // Starts the other program's window; answers its frame on screen.
    QRect startTarget()
    {
        target.start(QStringLiteral(SCRIVLET_DROP_TARGET), {received.path()});
        if (!target.waitForStarted() ||
            !waitUntil([this] { return target.canReadLine(); }, 10000)) {
            return {};
        }
        const QStringList ready = QString::fromUtf8(target.readLine()).simplified().split(' ');
        if (ready.size() != 5 || ready[0] != QLatin1String("ready"))
            return {};
        return {ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt()};
    }
    DragViewController* mode() const
    {
        return editor->windowController().contentViewController()->dragViewController();
    }

    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
    QProcess target;
    QTemporaryDir received;
};

TEST_F(DragOutDesktop, TheDragActionMakesThePictureDraggableIntoAnotherProgram)
{
    const QRect drop = startTarget();
    ASSERT_FALSE(drop.isEmpty()) << target.readAllStandardError().toStdString();
    // Beside the target, so the drag crosses from one to the other.
    editor->widget()->move(drop.right() + 40, drop.top());
    editor->bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->widget()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->widget()));

    QAction dragItem(QStringLiteral("Drag Image"));
    ASSERT_TRUE(ResponderChain::shared().sendAction(QStringLiteral("dragImage"), &dragItem,
                                                    editor->widget()));
    ASSERT_TRUE(waitUntil([this] {
        return mode() && !mode()->animationLayer()->isAnimatingScale();
    })) << "the export and the shrinking end";
    EXPECT_FALSE(mode()->wasInitializedWithAltKey());

    // The "Drag" message floats over the middle of the picture and keeps its clicks, so the press
    // goes near the picture's corner, where the picture itself is under the pointer.
    DragView* picture = mode()->dragView();
    const QPoint from = picture->mapToGlobal(picture->rect().bottomLeft() + QPoint(16, -16));
    ASSERT_EQ(QApplication::widgetAt(from), picture);
    const QPoint to = drop.center();
    // The drag runs its own event loop inside the press, so the gesture is handed to xdotool as a
    // whole; the pauses let the drag protocol's messages go back and forth between the moves.
    QProcess gesture;
    const auto at = [](QPoint p, int dx = 0) {
        return QStringList{"mousemove", QString::number(p.x() + dx), QString::number(p.y())};
    };
    QStringList steps = at(from) + QStringList{"mousedown", "1", "sleep", "0.3"} + at(from, -20) +
                        QStringList{"sleep", "0.3"} + at(to, 10) + QStringList{"sleep", "0.3"} +
                        at(to) + QStringList{"sleep", "0.3"} + QStringList{"mouseup", "1"};
    gesture.start(QStringLiteral("xdotool"), steps);
    ASSERT_TRUE(gesture.waitForStarted());

    const QDir folder(received.path());
    ASSERT_TRUE(waitUntil([&] { return folder.exists("formats"); }, 20000))
        << "nothing was dropped; the mode is " << (mode() ? "still on" : "over") << ", "
        << gesture.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return gesture.state() == QProcess::NotRunning; }, 10000));
    const QStringList formats = QString::fromUtf8(readFile(folder.filePath("formats"))).split('\n');
    const qsizetype uriList = formats.indexOf(QStringLiteral("text/uri-list"));
    const qsizetype png = formats.indexOf(QStringLiteral("image/png"));
    ASSERT_GE(uriList, 0) << formats.join(' ').toStdString();
    ASSERT_GT(png, uriList) << "the file first, then the picture";

    const QList<QByteArray> urls = readFile(folder.filePath("urls")).trimmed().split('\n');
    ASSERT_EQ(urls.size(), 1);
    const QUrl url(QString::fromUtf8(urls[0]));
    ASSERT_TRUE(url.isLocalFile()) << urls[0].toStdString();
    EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/Dragged.png")));
    const QByteArray file = readFile(url.toLocalFile());
    const QByteArray bytes = readFile(folder.filePath(QStringLiteral("data-%1").arg(png)));
    EXPECT_EQ(bytes, file) << "the same exported picture both ways";
    const QImage exported = QImage::fromData(file, "PNG");
    ASSERT_EQ(exported.size(), QSize(480, 320));
    EXPECT_EQ(exported.pixelColor(240, 160), QColor(200, 40, 30));

    // Alt is not held: the drop ends the mode and the canvas comes back.
    EXPECT_TRUE(waitUntil([this] { return mode() == nullptr; }));
    EXPECT_FALSE(AltKey::isHeld());
}

} // namespace
} // namespace scrivlet
