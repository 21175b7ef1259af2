// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/HotKeyCenter.h"

#include "platform/framework/settings/SettingsShortcutSource.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/hotkeys/GlobalShortcutBackend.h"
#include "platform/services/hotkeys/PortalGlobalShortcuts.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "support/ScopedKeyboardLayout.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace scrivlet;

namespace {

// Shift together with Command.
constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;

// Records what is registered and lets the test press a registered shortcut.
class FakeBackend final : public GlobalShortcutBackend {
public:
    // Counts every attempt, refused or not, so a test can tell whether the centre tried at all;
    // with refuse set nothing is recorded.
    bool registerShortcut(const QString& id, const QString& description,
                          const Shortcut& shortcut) override
    {
        ++registrations;
        if (refuse)
            return false;
        registered[id] = shortcut;
        descriptions[id] = description;
        return true;
    }
    void unregisterShortcut(const QString& id) override { registered.erase(id); }
    // Goes through the base class's activate as a real press would, so the action bound to that id
    // runs.
    void press(const QString& id) const { activate(id); }
    // onDestroy lets a test see what was still registered when the backend died, after the centre
    // that owns it is gone.
    ~FakeBackend() override
    {
        if (onDestroy)
            onDestroy(registered);
    }

    std::function<void(const std::map<QString, Shortcut>&)> onDestroy;
    std::map<QString, Shortcut> registered;
    std::map<QString, QString> descriptions;
    int registrations = 0;
    bool refuse = false;
};

class HotKeyCenterTest : public ::testing::Test {
protected:
    // The centre takes ownership of the backend; backend keeps a raw pointer that is valid only
    // while center holds it.
    HotKeyCenterTest()
    {
        auto owned = std::make_unique<FakeBackend>();
        backend = owned.get();
        center = std::make_unique<HotKeyCenter>(std::make_unique<SettingsShortcutSource>(defaults),
                                                std::move(owned));
    }
    // Writes the shortcut in its stored form; because the centre follows the settings, this alone
    // re-registers a bound key.
    void store(const QString& key, const Shortcut& shortcut)
    {
        defaults.setValue(key, *StoredShortcut::data(shortcut));
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.plist"))};
    FakeBackend* backend = nullptr;
    // Declared last, so center is destroyed before defaults, which its shortcut source reads.
    std::unique_ptr<HotKeyCenter> center;
};

} // namespace

TEST_F(HotKeyCenterTest, BindingRegistersTheStoredShortcutAndPressesRunTheAction)
{
    // The shortcut comes from a registered default, with no value stored under the key.
    defaults.registerDefaults({{"crosshair", *StoredShortcut::data(Shortcut(23, kShiftCommand))}});
    int runs = 0;
    center->bind("crosshair", "Crosshair Snapshot", [&] { ++runs; });
    ASSERT_EQ(backend->registered.count("crosshair"), 1u);
    EXPECT_EQ(backend->registered.at("crosshair"), Shortcut(23, kShiftCommand));
    EXPECT_EQ(backend->descriptions.at("crosshair"), QStringLiteral("Crosshair Snapshot"));
    EXPECT_TRUE(center->isRegistered("crosshair"));
    backend->press("crosshair");
    // A press for an id with no binding is ignored, so runs counts only the one bound press.
    backend->press("unbound");
    EXPECT_EQ(runs, 1);
}

TEST_F(HotKeyCenterTest, AChangedSettingIsRegisteredAgainAtOnce)
{
    store("window", Shortcut(22, kShiftCommand));
    center->bind("window", "Window Snapshot", [] {});
    // Changing the stored value after binding re-registers at once, with no second bind call.
    store("window", Shortcut(25, ModifierFlags::kOption));
    EXPECT_EQ(backend->registered.at("window"), Shortcut(25, ModifierFlags::kOption));

    // No shortcut, a record without a key and an unreadable one all leave nothing registered.
    for (const Value& none : {Value(), Value(*StoredShortcut::data(Shortcut(-1, kShiftCommand))),
                              Value(QByteArray("garbage"))}) {
        // Each round registers a shortcut first, so the removal is seen against a live
        // registration.
        store("window", Shortcut(22, kShiftCommand));
        ASSERT_TRUE(center->isRegistered("window"));
        defaults.setValue("window", none);
        EXPECT_EQ(backend->registered.count("window"), 0u) << none.debugString().toStdString();
        EXPECT_FALSE(center->isRegistered("window"));
    }
}

TEST_F(HotKeyCenterTest, RemovingTheSettingFallsBackToTheRegisteredDefault)
{
    defaults.registerDefaults({{"clipboard", *StoredShortcut::data(Shortcut(26, kShiftCommand))}});
    center->bind("clipboard", "Image from Clipboard", [] {});
    store("clipboard", Shortcut(27, kShiftCommand));
    // Removing the stored value lets the registered default apply again: 26 instead of 27.
    defaults.remove("clipboard");
    EXPECT_EQ(backend->registered.at("clipboard"), Shortcut(26, kShiftCommand));
}

TEST_F(HotKeyCenterTest, RefusedShortcutsAreNotRegisteredAndUnbindingEndsTheBinding)
{
    // The first attempt is refused, so the binding exists but nothing is registered.
    backend->refuse = true;
    store("video", Shortcut(28, kShiftCommand));
    center->bind("video", "Record Screen", [] {});
    EXPECT_FALSE(center->isRegistered("video"));
    backend->refuse = false;
    // The binding still follows its setting, so the next change registers once the backend
    // accepts.
    store("video", Shortcut(29, kShiftCommand));
    EXPECT_TRUE(center->isRegistered("video"));
    center->unbind("video");
    EXPECT_TRUE(backend->registered.empty());
    // After unbinding, a changed setting must cause no new registration attempt.
    const int before = backend->registrations;
    store("video", Shortcut(28, kShiftCommand));
    EXPECT_EQ(backend->registrations, before) << "an unbound key is no longer followed";
}

TEST_F(HotKeyCenterTest, DestructionUnregistersEverything)
{
    store("a", Shortcut(23, kShiftCommand));
    store("b", Shortcut(22, kShiftCommand));
    center->bind("a", "A", [] {});
    center->bind("b", "B", [] {});
    EXPECT_EQ(backend->registered.size(), 2u);
    // The centre owns its backend; a backend that outlives it shows what it was left with.
    std::map<QString, Shortcut> left{{"sentinel", Shortcut()}};
    backend->onDestroy = [&](const std::map<QString, Shortcut>& registered) { left = registered; };
    // Resetting the centre also destroys the backend it owns, so every shortcut must be
    // unregistered before that happens.
    center.reset();
    EXPECT_TRUE(left.empty());
}

TEST_F(HotKeyCenterTest, WithoutABackendBindingsAreKeptButNothingIsRegistered)
{
    // With a null backend the centre still takes bindings, but hasBackend and isRegistered report
    // false.
    HotKeyCenter none(std::make_unique<SettingsShortcutSource>(defaults), nullptr);
    store("a", Shortcut(23, kShiftCommand));
    none.bind("a", "A", [] {});
    EXPECT_FALSE(none.hasBackend());
    EXPECT_FALSE(none.isRegistered("a"));
}

TEST(PortalGlobalShortcutsTest, TriggersAreWrittenInThePortalsForm)
{
    // With the US layout, key code 23 types 5 and key code 0 types a.
    const test::ScopedKeyboardLayout us;
    // Command becomes CTRL; modifiers come in the order CTRL, ALT, SHIFT, LOGO; a key with no
    // modifiers is written alone; a key code of -1 gives an empty trigger.
    EXPECT_EQ(PortalGlobalShortcuts::trigger(Shortcut(23, kShiftCommand)),
              QStringLiteral("CTRL+SHIFT+5"));
    EXPECT_EQ(PortalGlobalShortcuts::trigger(Shortcut(0, ModifierFlags::kMask)),
              QStringLiteral("CTRL+ALT+SHIFT+LOGO+a"));
    EXPECT_EQ(PortalGlobalShortcuts::trigger(Shortcut(122, 0)), QStringLiteral("F1"));
    EXPECT_TRUE(PortalGlobalShortcuts::trigger(Shortcut(-1, kShiftCommand)).isEmpty());
}
