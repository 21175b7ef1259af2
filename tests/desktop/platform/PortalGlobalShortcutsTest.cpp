// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/PortalGlobalShortcuts.h"

#include "platform/framework/settings/SettingsShortcutSource.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/hotkeys/HotKeyCenter.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include "DesktopTestSupport.h"
#include "support/ScopedKeyboardLayout.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::waitUntil;

namespace {

// The modifiers of both default shortcuts. The bound text expected below shows them as CTRL+SHIFT.
constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The stand-in portal on the test's private session bus, for as long as the test runs.
class FakePortal {
public:
    FakePortal()
    {
        // Portal request paths carry the caller's unique bus name without its colon and with dots
        // as underscores; for example ":1.42" becomes "1_42". The template gets it as compact JSON
        // through -p.
        QString sender = QDBusConnection::sessionBus().baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QJsonObject parameters{{QStringLiteral("sender"), sender}};
        // Forwarding stderr puts the mock's errors in the test output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
             QStringLiteral(SCRIVLET_PORTAL_TEMPLATE), QStringLiteral("-p"),
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        // started is true only once the portal name is on the bus, within waitUntil's default 5000
        // ms.
        m_started = waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
        });
    }
    ~FakePortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }

    // Read from the mock's own org.scrivlet.Test interface on each call. The value is the bound
    // shortcuts as id=trigger pairs joined by ';'.
    QString bound() const
    {
        QDBusInterface test(kPortal, kPath, QStringLiteral("org.scrivlet.Test"));
        return test.property("Bound").toString();
    }
    // Asks the mock to report the shortcut `id` as activated, as the desktop would on a key press.
    void press(const QString& id) const
    {
        QDBusInterface test(kPortal, kPath, QStringLiteral("org.scrivlet.Test"));
        test.call(QStringLiteral("Press"), id);
    }

private:
    QProcess m_process;
    bool m_started = false;
};

class PortalGlobalShortcutsTest : public ::testing::Test {
protected:
    // Every test runs with this keyboard layout object alive for its whole lifetime.
    test::ScopedKeyboardLayout us;
};

} // namespace

TEST_F(PortalGlobalShortcutsTest, NotOfferedWithoutAPortal)
{
    // No FakePortal exists here, so the portal name is absent from the test's private bus.
    EXPECT_FALSE(PortalGlobalShortcuts::isOffered());
}

TEST_F(PortalGlobalShortcutsTest, ShortcutsAreBoundInASessionAndActivationsRunTheirActions)
{
    FakePortal portal;
    ASSERT_TRUE(portal.started());
    EXPECT_TRUE(PortalGlobalShortcuts::isOffered());

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.plist")));
    // These are registered defaults rather than set values; the later setValue calls override
    // them, and the center must notice the change.
    defaults.registerDefaults({{"crosshair", *StoredShortcut::data(Shortcut(23, kShiftCommand))},
                               {"window", *StoredShortcut::data(Shortcut(22, kShiftCommand))}});
    HotKeyCenter center(std::make_unique<SettingsShortcutSource>(defaults),
                        std::make_unique<PortalGlobalShortcuts>());
    QStringList runs;
    center.bind("crosshair", "Crosshair Snapshot", [&] { runs << "crosshair"; });
    center.bind("window", "Window Snapshot", [&] { runs << "window"; });
    // Both go to the portal together once the session has opened.
    EXPECT_TRUE(waitUntil([&] {
        return portal.bound() == QStringLiteral("crosshair=CTRL+SHIFT+5;window=CTRL+SHIFT+6");
    })) << portal.bound().toStdString();

    portal.press("window");
    EXPECT_TRUE(waitUntil([&] { return runs == QStringList{"window"}; }));

    // A changed setting is bound again; one set to none leaves the list.
    defaults.setValue("window", *StoredShortcut::data(Shortcut(0, ModifierFlags::kOption)));
    EXPECT_TRUE(waitUntil([&] {
        return portal.bound() == QStringLiteral("crosshair=CTRL+SHIFT+5;window=ALT+a");
    })) << portal.bound().toStdString();
    // An empty Shortcut means no shortcut, so "crosshair" must leave the bound list.
    defaults.setValue("crosshair", *StoredShortcut::data(Shortcut()));
    EXPECT_TRUE(waitUntil([&] { return portal.bound() == QStringLiteral("window=ALT+a"); }))
        << portal.bound().toStdString();
    portal.press("crosshair");
    portal.press("window");
    // The presses arrive in order, so once two runs are recorded the earlier "crosshair" press has
    // already been handled.
    EXPECT_TRUE(waitUntil([&] { return runs.size() == 2; }));
    EXPECT_EQ(runs, QStringList({"window", "window"})) << "an unbound id runs nothing";
}
