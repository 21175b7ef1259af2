// SPDX-License-Identifier: GPL-3.0-or-later
// The Alt key on a real X server, pressed and let go with xdotool: the program's key monitor
// turns the editor window's picture into the draggable one, and back.
#include "analytics/AnalyticsConstants.h"
#include "app/AltKeyMonitor.h"
#include "app/AppConstants.h"
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentViewController.h"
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

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

class DragModeAltKeyDesktop : public ::testing::Test {
    // The guard is given the rating prompt keys, the drag pro tip key and the anonymous analytics
    // id; the test later reads proTipKeys::drag, which entering the mode with Alt turns true.
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey, proTipKeys::drag,
                                         analytics::keys::anonymousId};

public:
    // Builds a 200×120 white picture with an Export named "Held" into the document before the
    // editor window is made from it. The monitor is installed on the whole application, so it sees
    // key events for every window.
    DragModeAltKeyDesktop()
    {
        // Runs before the Export below is constructed.
        Export::registerDefaults();
        QImage pixels(200, 120, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));
        document.setExport(std::make_unique<Export>(&document, QStringLiteral("Held")));
        editor = std::make_unique<EditorDocumentWindow>(document);
        // As the application installs it.
        QCoreApplication::instance()->installEventFilter(&monitor);
    }
    // The filter comes off first so that no late key event reaches a monitor whose callback uses
    // members being destroyed. The editor window goes before the drafts folder is removed.
    ~DragModeAltKeyDesktop() override
    {
        QCoreApplication::instance()->removeEventFilter(&monitor);
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // Null while the editor is not in drag mode; the test polls this to see the mode come and go.
    DragViewController* mode() const
    {
        return editor->windowController().contentViewController()->dragViewController();
    }

    // Only serves as the sender of the Alt actions.
    QObject application;
    // Maps the held state to altKeyDown or altKeyUp and sends it through the shared responder
    // chain. This is the path from the X key event to the editor's drag mode.
    AltKeyMonitor monitor{[this](bool held) {
        ResponderChain::shared().sendAction(
            held ? app::actions::altKeyDown : app::actions::altKeyUp, &application);
    }};
    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(DragModeAltKeyDesktop, AltDownEntersTheModeAndAltUpLeavesIt)
{
    editor->bringToFront();
    // xdotool types into whichever window has focus, so the editor must be shown and active before
    // any key goes down.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->widget()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->widget()));

    test::xdotool({"keydown", "Alt_L"});
    // The key travels through the X server asynchronously, so the result is polled rather than
    // read at once.
    ASSERT_TRUE(waitUntil([this] { return mode() != nullptr; })) << "Alt enters the mode";
    EXPECT_TRUE(AltKey::isHeld());
    EXPECT_TRUE(mode()->wasInitializedWithAltKey());
    EXPECT_TRUE(UserDefaults::standard().boolValue(proTipKeys::drag));

    test::xdotool({"keyup", "Alt_L"});
    EXPECT_TRUE(waitUntil([this] { return mode() == nullptr; })) << "letting go leaves it";
    EXPECT_FALSE(AltKey::isHeld());
}

} // namespace
} // namespace scrivlet
