// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/AnalyticsConstants.h"
#include "editor/EditorConstants.h"
#include "editor/overlay/OverlaySpinner.h"
#include "editor/overlay/OverlayView.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/share/ShareActions.h"
#include "editor/text/TextView.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/Graphic.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/ui/Alert.h"
#include "platform/framework/ui/SavePanel.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/input/InputOrigin.h"
#include "platform/services/input/Modifiers.h"
#include "platform/services/notifications/UserNotificationCenter.h"
#include "sharing/SharingTestSupport.h"
#include "sharing/UploadService.h"
#include "sharing/clients/Client.h"
#include "sharing/ui/ExportActionsController.h"
#include "support/ManualPool.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace scrivlet::test {

// Answers every alert with its first button and keeps them.
class ScriptedAlerts : public AlertPresenter {
public:
    // Keeps the alert, then calls the answer with index 0 before returning. The code being tested
    // carries on at once, as if the user had clicked the first button. The presenting object is
    // ignored.
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        answer(0);
    }
    // Holds every alert in the order it was presented. Nothing clears the list during a test, so
    // entries pile up across all of a test's steps.
    std::vector<Alert> shown;
};

// Keeps the save sheets put up, and never answers.
class RecordingSavePanels : public SavePanelPresenter {
public:
    // The answer is never called, so any flow waiting on the panel stays pending. A test can
    // inspect how the panel was set up without a file being written.
    void present(QObject*, const SavePanel& panel, Answer) override { shown.push_back(panel); }
    std::vector<SavePanel> shown;
};

// Keeps what is written to the clipboard.
class RecordingClipboard : public Clipboard {
public:
    void writeImage(const QByteArray& data, const QString& mimeType,
                    const QString& filePath) override
    {
        // Images and texts go into separate lists, so the order in which text writes and image
        // writes were mixed is not kept.
        images.push_back({data, mimeType, filePath});
    }
    void writeText(const QString& text) override { texts.append(text); }
    // Both reads give an empty offer whatever was written, so code that pastes sees nothing.
    ClipboardOffer readOffer() override { return {}; }
    ClipboardOffer peekOffer() override { return {}; }

    struct ImageItem {
        QByteArray data;
        QString mimeType;
        QString filePath;
    };
    std::vector<ImageItem> images;
    QStringList texts;
};

// A notification server that keeps what it is asked to show.
class RecordingNotifications : public NotificationService {
public:
    quint32 show(const UserNotification& notification) override
    {
        shown.push_back(notification);
        // The id is the list size after appending: 1 for the first notification, 2 for the second.
        // Ids are therefore nonzero and distinct within a test.
        return quint32(shown.size());
    }
    // The handler is dropped, so a click on a notification cannot be simulated through this fake.
    void setActivationHandler(Activated) override {}
    std::vector<UserNotification> shown;
};

// An editor window on a 40 x 30 picture named "Shot", in a program whose upload services,
// sign-ins and usage events all run against loopback fakes; the program is not the active one,
// so every notification is posted.
class ShareFixture : public SharingTest {
protected:
    void SetUp() override
    {
        SharingTest::SetUp();
        // Drafts are kept under this temporary directory. If it failed to be created, the next
        // line would point the data location at nothing usable.
        ASSERT_TRUE(m_drafts.isValid());
        // Moves the per-user data location into m_drafts, so drafts the document writes land there
        // and are removed with the directory. TearDown unsets the variable.
        qputenv("XDG_DATA_HOME", m_drafts.path().toUtf8());
        Graphic::registerDefaults(UserDefaults::standard());
        Client::registerDefaults();
        Export::registerDefaults();
        // The services are installed before Uploader is pointed at m_services. The defaults
        // registered above are in place before any of these read them.
        UploadService::install();
        Uploader::setShared(&m_services);
        // The center calls this to ask whether the program is frontmost. Answering false makes it
        // pass every notification on to m_notifier.
        m_center.setIsActive([] { return false; });
        defaults().setValue(sharing::keys::dropboxLinkType, 0);
        defaults().setValue(proTipKeys::suppress, true);
        // The recording fakes become the process-wide shared presenters and clipboard. TearDown
        // sets each back to nullptr.
        AlertPresenter::setShared(&m_alerts);
        SavePanelPresenter::setShared(&m_savePanels);
        Clipboard::setShared(&m_clipboard);
        // Input is pinned to a mouse with no modifiers, so how menu items behave does not depend
        // on the real keyboard. choose() asks for alternate items explicitly instead.
        InputOrigin::overrideForTesting(InputKind::Mouse);
        Modifiers::overrideForTesting(Qt::NoModifier);
        EditorDocumentWindow::install();
        // The share menus' items send their actions through the responder chain.
        ExportActionsController::sharedController();

        QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        // The document and its image both draw on m_pool. m_pool is declared before m_document, so
        // it outlives the document even apart from the reset in TearDown.
        m_document = std::make_shared<Document>(&m_pool);
        m_document->setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &m_pool));
        m_document->setExport(std::make_unique<Export>(m_document.get(), QStringLiteral("Shot")));
        // Registering the document with the shared controller is what TearDown's close loop walks
        // through.
        DocumentController::shared().addDocument(m_document);
        // The window controllers must exist before showWindows. editor() reads the first of them.
        m_document->makeWindowControllers();
        m_document->showWindows();
        // Makes the editor the active window, so actions sent through the responder chain reach
        // it.
        QApplication::setActiveWindow(widget());
        // Lets the queued show and layout events run before the test body starts.
        settle();
    }

    void TearDown() override
    {
        // Closing removes the document from the list, so the list is read again on each pass until
        // it is empty.
        while (!DocumentController::shared().documents().empty())
            DocumentController::shared().documents().front()->close();
        m_document.reset();
        // Lets deferred deletions and events queued by closing run while the shared fakes are
        // still installed.
        settle();
        // Removes the settings keys a test may have written, so the next test starts from the
        // registered defaults.
        for (const QString& key : {share::keys::closeWindowAfterUpload, proTipKeys::suppress,
                                   share::keys::twitterSharePage, share::keys::facebookSharePage})
            defaults().remove(key);
        // Undoes SetUp's overrides, before the base class tears down its own state.
        Modifiers::overrideForTesting(std::nullopt);
        InputOrigin::overrideForTesting(std::nullopt);
        Clipboard::setShared(nullptr);
        SavePanelPresenter::setShared(nullptr);
        AlertPresenter::setShared(nullptr);
        Uploader::setShared(nullptr);
        qunsetenv("XDG_DATA_HOME");
        SharingTest::TearDown();
    }

    static void settle()
    {
        // Runs a fixed five passes rather than waiting until the queue is empty. Events posted
        // while one pass runs are handled in a later pass.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    EditorDocumentWindow* editor() const
    {
        // Gives null when the document is gone or has no window controllers, as after TearDown's
        // reset. widget() checks for this; controller() and overlay() expect a window to exist.
        if (!m_document || m_document->windowControllers().empty())
            return nullptr;
        // dynamic_cast gives nullptr if the first controller is some other kind of window
        // controller.
        return dynamic_cast<EditorDocumentWindow*>(m_document->windowControllers().front().get());
    }
    WindowController& controller() const { return editor()->windowController(); }
    EditorWindowWidget* widget() const { return editor() ? editor()->widget() : nullptr; }
    OverlayViewController& overlay() const { return *controller().overlayViewController(); }

    // Picks a share action as the user does, from the share button's menu (or its Shift
    // alternate).
    void choose(ExportActionType type, bool alternate = false)
    {
        ExportAction* action = ExportActionsController::sharedController().exportAction(type);
        // The alternate item is the one the menu offers with Shift held. SetUp pins the modifiers
        // to none, so the alternate is picked directly instead of pressing Shift.
        QAction* item =
            alternate ? action->shareButtonAltarnateMenuItem() : action->shareButtonMenuItem();
        // In gtest, a failing ASSERT inside a void helper returns only from choose(), not from the
        // test. The test goes on without the action having run.
        ASSERT_NE(item, nullptr);
        item->trigger();
    }

    // The overlay's message and sub message while one is shown.
    QStringList overlayTexts() const
    {
        QStringList texts;
        const OverlayView* view = overlay().view();
        // Gives an empty list while the overlay is hidden, missing, or still fading in or out, so
        // a message is never read half shown.
        if (!overlay().isShown() || overlay().isAnimating() || !view)
            return texts;
        texts << view->messageTextField()->text();
        const QString sub = view->subMessageTextView()->toPlainText().trimmed();
        // The sub message counts only when it is visible and not blank after trimming. A hidden or
        // whitespace-only field therefore gives a one-element list.
        if (view->subMessageTextView()->isVisibleTo(view) && !sub.isEmpty())
            texts << sub;
        return texts;
    }

    // Nothing is left locked or spinning: input reaches the window again.
    void expectUnlocked() const
    {
        EXPECT_FALSE(controller().isUILocked());
        // The dimming view is looked up by object name; nullptr means it has been removed.
        EXPECT_EQ(widget()->findChild<QWidget*>(QStringLiteral("uiLockDimmingView")), nullptr);
        EXPECT_TRUE(controller().toolbar()->isEnabled());
        EXPECT_FALSE(overlayTexts().contains(overlayMessages::uploading));
        // A message taken down fades out first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay().isAnimating(); }, 2000));
        // The overlay may stay shown with a message, but its throbber must no longer spin.
        EXPECT_FALSE(overlay().isShown() && overlay().view()->throbber()->isAnimating());
    }

    // Waits until Segment has heard `count` more of `name` than `before`, and no more.
    void expectSegment(const QString& name, size_t before, size_t count) const
    {
        // Waits up to 5 s for the count to reach at least before + count, then requires it to be
        // exactly that. For example, with before 2 and count 1 it waits for 3, and a fourth event
        // fails the check.
        EXPECT_TRUE(QTest::qWaitFor([&] { return segmentEvents(name) >= before + count; }, 5000))
            << name.toStdString();
        EXPECT_EQ(segmentEvents(name), before + count) << name.toStdString();
    }

    // The "Output" events sent, each as its output type and content.
    std::vector<std::pair<QString, QString>> outputs() const
    {
        std::vector<std::pair<QString, QString>> list;
        for (const auto& event : m_mixpanel->events()) {
            if (event.name == analytics::events::output)
                list.emplace_back(
                    event.properties.value(analytics::properties::outputType).toString(),
                    event.properties.value(analytics::properties::outputContent).toString());
        }
        return list;
    }

    void serveUpload(
        const QString& link = QStringLiteral("https://www.dropbox.test/s/abc123/Shot.png?dl=0"))
    {
        // Every request to the content endpoint gets the same stored path back.
        m_dropboxContent.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json({{"path_display", "/Shot (1).png"}});
        });
        m_dropboxApi.setHandler(
            [link](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
                // A token request gets new access and refresh tokens with an expires_in of 14400.
                if (r.path == "/oauth2/token")
                    return json({{"access_token", "at-new"},
                                 {"refresh_token", "rt-new"},
                                 {"expires_in", 14400}});
                if (r.path == "/2/users/get_current_account")
                    return json({{"name", QJsonObject{{"display_name", "Ada Lovelace"}}}});
                // Any other API request, such as the one asking for a link, gets the link passed
                // to serveUpload.
                return json({{"url", link}});
            });
    }

    bool draftWritten() const
    {
        // False until the document has a draft path and a file exists at it.
        return m_document && !m_document->draftPath().isEmpty() &&
               QFile::exists(m_document->draftPath());
    }

    // Restores the toolbar flags and the rating prompt's counters when the fixture is destroyed.
    SettingsGuard m_windowSettings{toolbarActionKeys() << RatingPrompt::screenshotCounterKey
                                                       << RatingPrompt::alreadyAskedKey};
    QTemporaryDir m_drafts;
    ManualPool m_pool;
    std::shared_ptr<Document> m_document;
    ScriptedAlerts m_alerts;
    RecordingSavePanels m_savePanels;
    RecordingClipboard m_clipboard;
    RecordingNotifications m_notifier;
    // m_notifier is declared before m_center, and m_center before m_services, because each is
    // built from the address of the one before. Destruction runs in the reverse order.
    UserNotificationCenter m_center{&m_notifier};
    UploadService m_services{&m_center};
};

} // namespace scrivlet::test
