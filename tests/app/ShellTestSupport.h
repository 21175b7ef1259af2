// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ShortcutSettings.h"
#include "platform/framework/responder/Responder.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/TaskbarPresence.h"
#include "platform/services/desktop/Tray.h"
#include "platform/services/keyboard/KeyboardLayout.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class QMenu;

namespace scrivlet::test {

// The application delegate as the end of the chain: answers every command it is told to and
// records what it ran.
class RecordingDelegate final : public Responder {
public:
    // An empty answers list makes the delegate respond to every action. A non-empty list limits it
    // to those actions, so a test can make other actions go unanswered.
    bool respondsToAction(const QString& action) const override
    {
        return answers.isEmpty() || answers.contains(action);
    }
    // The sender is ignored. Only the action name is kept, in the order the actions ran.
    void performAction(const QString& action, QObject*) override { performed << action; }

    QStringList answers; // empty: every action
    QStringList performed;
};

class FakeTrayIcon final : public TrayIcon {
public:
    // The shared counter goes up on construction and down on destruction, so a test can check that
    // an icon it dropped was really destroyed.
    explicit FakeTrayIcon(int* alive) : m_alive(alive) { ++*m_alive; }
    ~FakeTrayIcon() override { --*m_alive; }
    void setMenu(QMenu* m) override { menu = m; }
    void setIcon(const QIcon&) override {}
    void setToolTip(const QString& text) override { toolTip = text; }

    QMenu* menu = nullptr;
    QString toolTip;

private:
    int* m_alive;
};

// Counts makeItem calls in made and keeps a raw pointer to the newest icon in last. The caller
// owns the icon, so last is only usable while that icon is alive.
class FakeTray final : public Tray {
public:
    // Setting available to false makes the desktop appear to have no status area.
    bool isAvailable() const override { return available; }
    std::unique_ptr<TrayIcon> makeItem() override
    {
        ++made;
        auto item = std::make_unique<FakeTrayIcon>(&alive);
        last = item.get();
        return item;
    }

    bool available = true;
    int made = 0;
    int alive = 0;
    FakeTrayIcon* last = nullptr;
};

class FakeTaskbarPresence final : public TaskbarPresence {
public:
    bool isShown() const override { return shown; }
    // Every call is logged, even one that does not change the value, so a test can see a repeated
    // hide or show.
    void setShown(bool s) override
    {
        shown = s;
        events << (s ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    // Activation is only logged; it does not change shown.
    void activate() override { events << QStringLiteral("activated"); }

    // Starts shown, so a hide at launch appears as the first event.
    bool shown = true;
    QStringList events;
};

// Settings with the shortcut defaults registered, a chain ending at a recording delegate and a
// US keymap.
class ShellFixture : public ::testing::Test {
protected:
    // Defaults are registered before any test reads a shortcut, and the recording delegate becomes
    // the end of the chain.
    ShellFixture()
    {
        ShortcutSettings::registerDefaults(defaults);
        chain.setApplicationDelegate(&delegate);
    }

    // dir is declared before defaults because members are built in declaration order, and the
    // defaults file path is taken from dir.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    ResponderChain chain;
    RecordingDelegate delegate;
    // Fixes the US layout, which decides how key codes are named in shown shortcuts.
    std::unique_ptr<KeyboardLayout> layout = KeyboardLayout::fromNames(QStringLiteral("us"));
};

} // namespace scrivlet::test
