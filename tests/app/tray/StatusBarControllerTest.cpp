// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/StatusBarController.h"
#include "app/tray/TrayIconImage.h"

#include "app/AppConstants.h"
#include "app/ShellTestSupport.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace scrivlet;
namespace keys = scrivlet::app::keys;
using Tag = StatusBarController::Tag;

namespace {

// The recent-uploads list with a change announcement, as the upload history gives it.
class FakeHistory final : public Observable {
public:
    void set(std::vector<RecentUpload> uploads)
    {
        // The assignment runs inside a ChangeScope named "recentUploads", which observers
        // subscribed through source() hear about.
        ChangeScope change(*this, QStringLiteral("recentUploads"));
        list = std::move(uploads);
    }
    RecentUploadsSource source()
    {
        // The first callback returns a copy of the current list. The second subscribes a change
        // callback to the same key and returns what observe returns.
        return {[this] { return list; },
                [this](std::function<void()> changed) {
                    return observe(QStringLiteral("recentUploads"),
                                   [changed](const Change&) { changed(); });
                }};
    }
    std::vector<RecentUpload> list;
};

std::vector<RecentUpload> uploads(int count)
{
    std::vector<RecentUpload> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({QStringLiteral("shot %1.png").arg(i),
                       QStringLiteral("https://example.test/%1").arg(i)});
    return out;
}

class StatusBarControllerTest : public test::ShellFixture {
protected:
    std::unique_ptr<StatusBarController> make(qint64 type)
    {
        // The application type is stored before construction, so the controller reads it when it
        // is built. The open-URL callback records each URL instead of opening it.
        defaults.setValue(keys::applicationType, type);
        return std::make_unique<StatusBarController>(
            defaults, chain, bar, *layout, history.source(), QIcon(),
            [this](const QUrl& url) { opened.push_back(url); });
    }
    // The menu as "title [shortcut]" lines, hidden items marked, separators as "-".
    static QStringList describe(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* a : menu->actions()) {
            // Separators have no text, so they show as "-". A hidden separator shows as "-
            // (hidden)".
            QString line = a->isSeparator() ? QStringLiteral("-") : a->text();
            if (!a->shortcut().isEmpty())
                line += QStringLiteral(" [%1]").arg(a->shortcut().toString());
            if (!a->isVisible())
                line += QStringLiteral(" (hidden)");
            out << line;
        }
        return out;
    }

    test::FakeTray bar;
    FakeHistory history;
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(StatusBarControllerTest, BothModeShowsTheCapturesWithoutBringToFront)
{
    history.set(uploads(2));
    auto controller = make(2);
    ASSERT_TRUE(controller->hasStatusItem());
    EXPECT_EQ(bar.last->menu, controller->menu());
    EXPECT_EQ(bar.last->toolTip, QStringLiteral("Scrivlet"));
    EXPECT_EQ(controller->menu()->title(), QStringLiteral("Scrivlet"));
    // The uploads sit between the hidden Bring to Front block and the last separator.
    EXPECT_EQ(
        describe(controller->menu()),
        QStringList({"Crosshair Snapshot [Ctrl+Shift+5]", "Window Snapshot [Ctrl+Shift+6]",
                     "Image from Clipboard [Ctrl+Shift+7]", "Record Screen [Ctrl+Shift+8]", "-",
                     "Bring to Front [Ctrl+Shift+0] (hidden)", "- (hidden)", "shot 1.png",
                     "shot 2.png", "-", "Preferences [Ctrl+,]", "Quit Scrivlet [Ctrl+Q]"}));
}

TEST_F(StatusBarControllerTest, MenuBarOnlyModeShowsBringToFront)
{
    auto controller = make(1);
    EXPECT_EQ(describe(controller->menu()),
              QStringList({"Crosshair Snapshot [Ctrl+Shift+5]", "Window Snapshot [Ctrl+Shift+6]",
                           "Image from Clipboard [Ctrl+Shift+7]", "Record Screen [Ctrl+Shift+8]",
                           "-", "Bring to Front [Ctrl+Shift+0]", "-", "Preferences [Ctrl+,]",
                           "Quit Scrivlet [Ctrl+Q]"}));
    // Changing the setting after construction updates the live menu; the test expects no second
    // status item.
    defaults.setValue(keys::applicationType, 2);
    EXPECT_FALSE(controller->itemWithTag(Tag::BringToFront)->isVisible());
    EXPECT_EQ(bar.made, 1) << "switching between 1 and 2 keeps the item";
}

TEST_F(StatusBarControllerTest, DockOnlyModeHasNoItemAndComingBackMakesAFullOne)
{
    auto controller = make(0);
    EXPECT_FALSE(controller->hasStatusItem());
    EXPECT_EQ(bar.alive, 0);
    // Changes while there is no item make none.
    defaults.setValue(keys::crosshairSnapshotShortcut,
                      *StoredShortcut::data(Shortcut(0, ModifierFlags::kCommand)));
    history.set(uploads(1));
    EXPECT_EQ(bar.made, 0);

    defaults.setValue(keys::applicationType, 2);
    ASSERT_TRUE(controller->hasStatusItem());
    EXPECT_EQ(controller->itemWithTag(Tag::Crosshair)->shortcut(), QKeySequence("Ctrl+A"));
    // A shortcut that was never changed keeps its default.
    EXPECT_EQ(controller->itemWithTag(Tag::Window)->shortcut(), QKeySequence("Ctrl+Shift+6"));
    EXPECT_TRUE(describe(controller->menu()).contains("shot 1.png"));

    defaults.setValue(keys::applicationType, 0);
    EXPECT_FALSE(controller->hasStatusItem());
    // alive counts the items that exist now; made counts every item ever created.
    EXPECT_EQ(bar.alive, 0) << "the item leaves the status area";
    EXPECT_EQ(controller->menu(), nullptr);
}

TEST_F(StatusBarControllerTest, ShortcutChangesRelabelTheirItems)
{
    auto controller = make(1);
    defaults.setValue(
        keys::bringToFrontShortcut,
        *StoredShortcut::data(Shortcut(29, ModifierFlags::kCommand | ModifierFlags::kOption)));
    EXPECT_EQ(controller->itemWithTag(Tag::BringToFront)->shortcut(), QKeySequence("Ctrl+Alt+0"));
    // Data that cannot be read leaves the item with no shortcut. An empty Value brings the default
    // back.
    defaults.setValue(keys::crosshairVideoShortcut, QByteArray("garbage"));
    EXPECT_TRUE(controller->itemWithTag(Tag::Video)->shortcut().isEmpty());
    defaults.setValue(keys::crosshairVideoShortcut, Value());
    EXPECT_EQ(controller->itemWithTag(Tag::Video)->shortcut(), QKeySequence("Ctrl+Shift+8"));
}

TEST_F(StatusBarControllerTest, RecentUploadsShowTheNewestThreeThenOneSeparator)
{
    auto controller = make(2);
    // History is empty when make runs, so this is the size of the fixed items only.
    const qsizetype fixed = controller->menu()->actions().size();
    history.set({});
    EXPECT_EQ(controller->menu()->actions().size(), fixed) << "no uploads, no separator";

    history.set(uploads(5));
    QStringList menu = describe(controller->menu());
    // Indexes 0 to 6 are the four capture items, a separator, Bring to Front and its separator, so
    // uploads start at 7. Five uploads give three items plus one separator: fixed + 4.
    EXPECT_EQ(menu.mid(7, 4), QStringList({"shot 1.png", "shot 2.png", "shot 3.png", "-"}));
    EXPECT_EQ(controller->menu()->actions().size(), fixed + 4);

    // A new upload goes on top; the fourth-newest leaves the menu.
    auto newer = uploads(5);
    // The newest upload is at the front of the list, so it goes on top of the menu.
    newer.insert(newer.begin(), {QStringLiteral("new.png"), QStringLiteral("https://x.test/n")});
    history.set(newer);
    menu = describe(controller->menu());
    EXPECT_EQ(menu.mid(7, 4), QStringList({"new.png", "shot 1.png", "shot 2.png", "-"}));
    EXPECT_EQ(controller->menu()->actions().size(), fixed + 4);

    history.set({});
    EXPECT_EQ(controller->menu()->actions().size(), fixed);
}

TEST_F(StatusBarControllerTest, ChoosingAnUploadOpensItsWebLinkOnly)
{
    // Each upload has a one-letter name, so the loop below finds all three by title length. Only
    // the https link is opened; the other two are each expected to log a line.
    history.set({{"a", "https://example.test/a"},
                 {"b", "javascript:alert(1)"},
                 {"c", "file:///etc/passwd"}});
    auto controller = make(2);
    test::LogCapture log;
    for (QAction* a : controller->menu()->actions()) {
        if (a->text().size() == 1)
            a->trigger();
    }
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.test/a")});
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(StatusBarControllerTest, ItemsSendTheirCommandsThroughTheChain)
{
    auto controller = make(1);
    // Relies on the tags from Crosshair to BringToFront being consecutive integers in the order of
    // the expected list.
    for (int tag = Tag::Crosshair; tag <= Tag::BringToFront; ++tag)
        controller->itemWithTag(tag)->trigger();
    // The delegate comes from ShellFixture and records each command that reaches it through the
    // chain.
    EXPECT_EQ(delegate.performed,
              QStringList({"crosshairSnapshot", "windowSnapshot", "imageFromClipboard",
                           "recordScreenAction", "bringToFront"}));
}

TEST(StatusIconTest, LightStrokesEdgedInDarkOnATransparentGround)
{
    // Renders the icon at 32 x 32 and samples a few pixels for clear ground and a white stroke.
    const QImage image = TrayIconImage::make().pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << "between the brackets and the dot is clear";
    EXPECT_EQ(image.pixelColor(5, 12), QColor(Qt::white)) << "a bracket's stroke";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}
