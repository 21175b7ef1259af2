// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/responder/Responder.h"

#include <QAction>
#include <QObject>
#include <QStringList>

#include <QGuiApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace scrivlet {
namespace {

// A responder that answers the actions it is given, records what it ran and enables them as told.
class RecordingResponder : public Responder {
public:
    RecordingResponder(QString name, QStringList actions, std::vector<QString>* log)
        : m_name(std::move(name)), m_actions(std::move(actions)), m_log(log)
    {
    }
    bool respondsToAction(const QString& action) const override
    {
        return m_actions.contains(action);
    }
    void performAction(const QString& action, QObject*) override
    {
        m_log->push_back(m_name + ":" + action);
    }
    bool validateAction(const QString&, QObject*) const override { return enabled; }
    Responder* nextResponder() const override { return next; }

    bool enabled = true;
    Responder* next = nullptr;

private:
    QString m_name;
    QStringList m_actions;
    std::vector<QString>* m_log;
};

// An object of the widget tree that is a responder itself.
class ResponderObject : public QObject, public RecordingResponder {
public:
    ResponderObject(QObject* parent, QString name, QStringList actions, std::vector<QString>* log)
        : QObject(parent), RecordingResponder(std::move(name), std::move(actions), log)
    {
    }
};

// A window (plain objects stand in for widgets: the chain only follows parents) with a focused
// leaf, a view in between, a window controller attached to the window and a document after it.
class ResponderChainTest : public ::testing::Test {
protected:
    ResponderChainTest()
    {
        window = std::make_unique<QObject>();
        view = new ResponderObject(window.get(), "view", {"delete"}, &log);
        leaf = new ResponderObject(view, "leaf", {"insertText"}, &log);
        controller.next = &document;
        attachment = chain.attach(window.get(), &controller);
        chain.setApplicationDelegate(&app);
    }

    std::vector<QString> log;
    ResponderChain chain;
    std::unique_ptr<QObject> window;
    ResponderObject* view = nullptr;
    ResponderObject* leaf = nullptr;
    RecordingResponder controller{"controller", {"changeTool", "delete"}, &log};
    RecordingResponder document{"document", {"save"}, &log};
    RecordingResponder app{"app", {"about", "save"}, &log};
    ResponderChain::Attachment attachment;
};

TEST_F(ResponderChainTest, VisitsFocusThenParentsThenAttachedControllersThenApplication)
{
    const std::vector<Responder*> expected{leaf, view, &controller, &document, &app};
    EXPECT_EQ(chain.chain(leaf), expected);
}

TEST_F(ResponderChainTest, TheFirstResponderThatAnswersAnActionRunsIt)
{
    struct Case {
        const char* action;
        const char* ranAt;
    };
    // "delete" is answered by the view before the controller, "save" by the document before the
    // application.
    for (const Case& c :
         {Case{"insertText", "leaf"}, Case{"delete", "view"}, Case{"changeTool", "controller"},
          Case{"save", "document"}, Case{"about", "app"}}) {
        log.clear();
        EXPECT_TRUE(chain.sendAction(c.action, nullptr, leaf)) << c.action;
        EXPECT_EQ(log, std::vector<QString>{QString(c.ranAt) + ":" + c.action});
    }
}

TEST_F(ResponderChainTest, AnActionNobodyAnswersOrTheTargetDisablesDoesNotRun)
{
    EXPECT_FALSE(chain.sendAction("paste", nullptr, leaf));
    EXPECT_FALSE(chain.validateAction("paste", nullptr, leaf));

    // The target that answers decides; the chain does not go on to the next that would enable it.
    view->enabled = false;
    EXPECT_FALSE(chain.validateAction("delete", nullptr, leaf));
    EXPECT_FALSE(chain.sendAction("delete", nullptr, leaf));
    EXPECT_TRUE(log.empty());
}

TEST_F(ResponderChainTest, ADispatchedActionRunsWithoutAskingItsTarget)
{
    // What a system-wide shortcut does: the target runs the action although it would disable it.
    view->enabled = false;
    EXPECT_TRUE(chain.dispatchAction("delete", nullptr, leaf));
    EXPECT_EQ(log, std::vector<QString>{"view:delete"});
    EXPECT_FALSE(chain.dispatchAction("paste", nullptr, leaf)) << "nobody answers it";
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ResponderChainTest, AnAttachmentEndsWithItsTokenOrItsObject)
{
    attachment.reset();
    EXPECT_EQ(chain.chain(leaf), (std::vector<Responder*>{leaf, view, &app}));

    attachment = chain.attach(view, &controller);
    EXPECT_EQ(chain.chain(leaf),
              (std::vector<Responder*>{leaf, view, &controller, &document, &app}));
    // The view goes (and the leaf with it); the token outlives it and does nothing when it ends.
    delete view;
    EXPECT_EQ(chain.chain(window.get()), (std::vector<Responder*>{&app}));
    attachment.reset();
}

TEST_F(ResponderChainTest, AResponderReachedTwiceIsVisitedOnce)
{
    // A cycle of next responders must not loop.
    document.next = &controller;
    const auto second = chain.attach(view, &controller);
    EXPECT_EQ(chain.chain(leaf),
              (std::vector<Responder*>{leaf, view, &controller, &document, &app}));
}

TEST_F(ResponderChainTest, BoundActionsFollowValidationAndRunThroughTheChain)
{
    QAction deleteAction;
    // No focus object in this test: the bound action starts from the application delegate, so
    // the controller is made the delegate here.
    chain.setApplicationDelegate(&controller);
    chain.bindAction(&deleteAction, "delete");
    EXPECT_TRUE(deleteAction.isEnabled());

    controller.enabled = false;
    chain.revalidate();
    EXPECT_FALSE(deleteAction.isEnabled());
    // Fired anyway (a stale shortcut): the chain asks first and nothing runs.
    deleteAction.trigger();
    EXPECT_TRUE(log.empty());

    controller.enabled = true;
    chain.revalidate();
    EXPECT_TRUE(deleteAction.isEnabled());
    deleteAction.trigger();
    EXPECT_EQ(log, std::vector<QString>{"controller:delete"});
}

// Shows `window` and asks for it to become the active window.
void showActive(QWindow& window)
{
    window.resize(200, 150);
    window.show();
    window.requestActivate();
}

TEST(ResponderChainFocusTest, AMenuOpenedOverAWindowActsOnThatWindow)
{
    // A pop-up takes the focus while it is open; the chain keeps starting at the window it was
    // opened over, so the menu's items are enabled and run for that window's controller.
    std::vector<QString> log;
    ResponderChain chain;
    RecordingResponder controller{"controller", {"share"}, &log};
    QWindow window;
    const ResponderChain::Attachment attachment = chain.attach(&window, &controller);
    showActive(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(chain.targetForAction("share"), &controller);

    QWindow menu;
    menu.setFlags(Qt::Popup);
    menu.resize(80, 120);
    menu.show();
    menu.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    ASSERT_EQ(QGuiApplication::focusWindow(), &menu);
    EXPECT_EQ(chain.targetForAction("share"), &controller);
    EXPECT_TRUE(chain.sendAction("share", nullptr));

    // Another ordinary window that takes the focus is where chains start again.
    menu.hide();
    QWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(chain.targetForAction("share"), nullptr);
}

TEST(ResponderChainFocusTest, AMenuAnnouncedBeforeItsPopupOpensIsNotWhereChainsStart)
{
    // Qt's widget menus name themselves the focus object while the window under them is still
    // the focus window, before their pop-up takes the focus; that menu is not the window's own
    // focus, and the window's controller stays the target once the pop-up is open.
    std::vector<QString> log;
    ResponderChain chain;
    RecordingResponder controller{"controller", {"redo"}, &log};
    QWindow window;
    const ResponderChain::Attachment attachment = chain.attach(&window, &controller);
    showActive(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QWindow menu;
    menu.setFlags(Qt::Popup);
    menu.resize(80, 120);
    Q_EMIT qGuiApp->focusObjectChanged(&menu);
    menu.show();
    menu.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    EXPECT_EQ(chain.targetForAction("redo"), &controller);
    EXPECT_TRUE(chain.sendAction("redo", nullptr));
    EXPECT_EQ(log, std::vector<QString>{"controller:redo"});
}

} // namespace
} // namespace scrivlet
