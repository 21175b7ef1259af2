// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window's four panes and the welcome window on a real X server, each saved as a
// PNG a person can look at (preferences-<pane>.png and welcome-window.png next to the test).
#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/preferences/ActionPreferencesViewController.h"
#include "app/preferences/GeneralPreferencesViewController.h"
#include "app/preferences/PreferencesWindowController.h"
#include "app/preferences/ShortcutsPreferencesViewController.h"
#include "platform/framework/ui/PreferencesPane.h"
#include "platform/services/desktop/LoginItem.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "sharing/SharingTestSupport.h"
#include "sharing/clients/Client.h"
#include "sharing/ui/ExportActionsController.h"
#include "sharing/ui/ServicePreferencesViewController.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <set>

namespace scrivlet::test {
namespace {

// A login item that always reads as off and whose setEnabled reports no error, so the General pane
// can be built and shown for the screenshot.
class OffLoginItem : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    std::optional<Error> setEnabled(bool) override { return std::nullopt; }
};

class PreferencesScreenshot : public SharingTest {
protected:
    // The base fixture is set up first. The temporary home must exist, since m_defaults was
    // already given a file inside it. Client and shortcut defaults are then registered into the
    // test's own defaults.
    void SetUp() override
    {
        SharingTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        Client::registerDefaults();
        ShortcutSettings::registerDefaults(m_defaults);
        m_defaults.setValue(app::keys::applicationType, qint64(2));
    }

    // Waits, then drains the event queue five times, so that layout and painting queued during the
    // wait are finished before a grab.
    static void settle(int ms = 100)
    {
        QTest::qWait(ms);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Saves what the screen shows of `window` and answers how many colours it holds: a blank
    // or unpainted window has one or two.
    static size_t save(QWidget& window, const QString& name)
    {
        // frameGeometry includes the window frame, and grabWindow(0, …) copies that screen
        // rectangle, so the title bar appears in the PNG.
        const QRect area = window.frameGeometry();
        const QPixmap shot =
            window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = QStringLiteral(SCRIVLET_TEST_OUTPUT_DIR "/") + name;
        EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        std::cout << "Screenshot: " << path.toStdString() << std::endl;
        const QImage image = shot.toImage();
        // Every second pixel in each direction is sampled, so a 520×420 client area gives about
        // 260×210 = 54,600 samples. Only the distinct colours are counted.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        }
        return colours.size();
    }

    QTemporaryDir m_home;
    // Declared after m_home, so its file path points into a folder that already exists.
    UserDefaults m_defaults{m_home.filePath(QStringLiteral("defaults.plist"))};
    // Guards the toolbar action keys that the Actions pane may touch.
    SettingsGuard m_shared{toolbarActionKeys()};
};

TEST_F(PreferencesScreenshot, EachPaneOfThePreferencesWindow)
{
    // Signed in to Dropbox, so the Services pane shows the account and the link type.
    linkDropbox();
    defaults().setValue(sharing::keys::dropboxUserName, QStringLiteral("Ada Lovelace"));
    defaults().setValue(sharing::keys::uploadServiceType, qint64(1));
    ExportActionsController actions;
    auto layout = KeyboardLayout::fromNames(QStringLiteral("us"));
    // Captured by the factory so that, after the window is built, the test can check that the
    // Services pane shows its signed-in view.
    ServicePreferencesViewController* services = nullptr;
    PreferencesWindowController preferences([&] {
        services = new ServicePreferencesViewController;
        return std::vector<PreferencesPane*>{
            new GeneralPreferencesViewController(m_defaults, std::make_unique<OffLoginItem>()),
            services, new ActionPreferencesViewController(actions),
            new ShortcutsPreferencesViewController(m_defaults, *layout)};
    });
    QWidget& window = *preferences.window();
    // A fixed size keeps the four screenshots the same shape.
    window.resize(520, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(services->box()->currentWidget(), services->signedInView());

    for (const auto& [identifier, file] :
         {std::pair{"GeneralPreferences", "preferences-general.png"},
          std::pair{"ServicesPreferences", "preferences-services.png"},
          std::pair{"ActionsPreferences", "preferences-actions.png"},
          std::pair{"ShortcutsPreferences", "preferences-shortcuts.png"}}) {
        SCOPED_TRACE(identifier);
        // selectPane returns false for an identifier it does not know, which stops the loop at
        // that pane.
        ASSERT_TRUE(preferences.selectPane(QString::fromLatin1(identifier)));
        settle(200);
        // More than eight colours means the pane was actually painted, not left blank.
        EXPECT_GT(save(window, QString::fromLatin1(file)), 8u);
    }
}

TEST_F(PreferencesScreenshot, TheWelcomeWindow)
{
    bool closed = false;
    // Three shortcut texts are handed to the welcome window. The last callback runs when the
    // window closes and sets closed, which is checked at the end.
    auto* controller = new OnboardingWindowController(
        m_defaults,
        {QStringLiteral("Shift+Ctrl+5"), QStringLiteral("Shift+Ctrl+6"),
         QStringLiteral("Shift+Ctrl+7")},
        [](const QString&) {}, [&](QWidget*) { closed = true; });
    OnboardingWindow* window = controller->window();
    window->adjustSize();
    window->move(120, 120);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle(300);
    EXPECT_GT(save(*window, QStringLiteral("welcome-window.png")), 8u);

    // Dragged by its background, it stays below the top of the screen's available area.
    const QPoint grip(window->width() / 2, 4);
    // The press is 4 px below the top edge, at mid-width, on the window's background.
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    // The move goes 400 px above the press with the left button held. For a window at y = 120, the
    // pointer ends near global y = 120 + 4 − 400 = −276, above the screen's available area.
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip.x(), grip.y() - 400),
                     window->mapToGlobal(QPointF(grip.x(), grip.y() - 400)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drag);
    QTest::mouseRelease(window, Qt::LeftButton, {}, grip);
    // Polled for up to five seconds, because the window manager applies the move asynchronously.
    // On failure, the frame top is printed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->frameGeometry().top() == window->screen()->availableGeometry().top();
        },
        5000))
        << window->frameGeometry().top();
    // Closing must run the close callback given to the controller.
    window->close();
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace scrivlet::test
