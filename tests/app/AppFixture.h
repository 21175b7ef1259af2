// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppDelegate.h"
#include "editor/window/RatingPrompt.h"
#include "platform/framework/document/DocumentBase.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/notifications/UserNotificationCenter.h"
#include "sharing/SharingTestSupport.h"
#include "support/SettingsGuard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace scrivlet::test {

// A clipboard whose offer the test sets, and which keeps what is written to it.
class FakeClipboard : public Clipboard {
public:
    void writeImage(const QByteArray&, const QString&, const QString&) override {}
    void writeText(const QString& text) override { written.append(text); }
    ClipboardOffer readOffer() override
    {
        ++reads;
        return offer;
    }
    ClipboardOffer peekOffer() override { return {offer.kind, offer.filePaths, {}}; }

    ClipboardOffer offer;
    QStringList written;
    // How often the whole offer, picture data and all, was read.
    int reads = 0;
};

// A notification server that keeps what it is asked to show.
class RecordingNotificationService : public NotificationService {
public:
    quint32 show(const UserNotification& notification) override
    {
        shown.push_back(notification);
        return quint32(shown.size());
    }
    void setActivationHandler(Activated) override {}
    std::vector<UserNotification> shown;
};

class RecordingLinkOpener : public LinkOpener {
public:
    void open(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

// An open document that answers the close question as told.
class OpenDocument : public DocumentBase {
public:
    explicit OpenDocument(bool agreesToClose)
        : DocumentBase(QStringLiteral("test")), m_agrees(agreesToClose)
    {
    }
    std::optional<QByteArray> dataOfType(const QString&, Error*) override { return QByteArray(); }
    bool readFromData(const QByteArray&, const QString&, Error*) override { return true; }
    void canClose(std::function<void(bool)> answer) override { answer(m_agrees); }

private:
    bool m_agrees;
};

// Keeps every alert up until the test answers it, as a person takes their time.
class WaitingAlerts : public AlertPresenter {
public:
    WaitingAlerts() : m_previous(AlertPresenter::shared()) { AlertPresenter::setShared(this); }
    ~WaitingAlerts() override { AlertPresenter::setShared(m_previous); }
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert.messageText);
        m_waiting.push_back(std::move(answer));
    }
    // Answers the oldest alert still up with `button` (0 "Discard", 1 "Cancel").
    void answer(int button)
    {
        ASSERT_FALSE(m_waiting.empty()) << "no alert is up";
        const Answer first = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        first(button);
    }
    size_t up() const { return m_waiting.size(); }

    QStringList shown;

private:
    AlertPresenter* m_previous;
    std::vector<Answer> m_waiting;
};

// The application on settings, documents, a clipboard and a link opener of the test's own.
class AppFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_defaults =
            std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("defaults.plist")));
        LinkOpener::setShared(&m_links);
        // Another program is the active one, so every notification is shown.
        m_notifications.setIsActive([] { return false; });
    }
    void TearDown() override
    {
        m_delegate.reset();
        // Documents belong to the program's one document controller; none outlives the test.
        while (!m_documents.documents().empty())
            m_documents.documents().front()->close();
        LinkOpener::setShared(nullptr);
    }

    AppDelegate::Environment environment()
    {
        AppDelegate::Environment e;
        e.defaults = m_defaults.get();
        e.clipboard = &m_clipboard;
        e.captureTool = m_home.filePath(QStringLiteral("no tool"));
        e.track = [this](const QString& event) { m_events.append(event); };
        // The program's end is noted, not carried out: the test's own event loop goes on.
        e.exit = [this](int code) { m_exits.push_back(code); };
        e.notifications = &m_notifications;
        return e;
    }

    AppDelegate& delegate()
    {
        if (!m_delegate)
            m_delegate = std::make_unique<AppDelegate>(environment());
        return *m_delegate;
    }

    // Adds an open document that agrees or refuses to close.
    std::shared_ptr<OpenDocument> addOpenDocument(bool agreesToClose)
    {
        auto document = std::make_shared<OpenDocument>(agreesToClose);
        m_documents.addDocument(document);
        return document;
    }

    // The program's own settings are kept apart (m_defaults), but the editor windows and the share
    // actions it opens still count and remember in the shared ones.
    SettingsGuard m_sharedSettings{toolbarActionKeys() << RatingPrompt::screenshotCounterKey
                                                       << RatingPrompt::alreadyAskedKey};
    QTemporaryDir m_home;
    std::unique_ptr<UserDefaults> m_defaults;
    DocumentController& m_documents = DocumentController::shared();
    FakeClipboard m_clipboard;
    RecordingLinkOpener m_links;
    RecordingNotificationService m_notificationService;
    UserNotificationCenter m_notifications{&m_notificationService};
    QStringList m_events;
    std::vector<int> m_exits;
    std::unique_ptr<AppDelegate> m_delegate;
};

} // namespace scrivlet::test
