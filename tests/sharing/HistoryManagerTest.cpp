// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/history/HistoryManager.h"
#include "platform/base/core/Log.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/LinkOpener.h"
#include "sharing/ui/UploadsMenuController.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

// Both the link and the file name carry n, so equality checks in these tests tell items apart by
// number alone; the two middle arguments are the same 1 and 2 for every item.
HistoryItem item(int n)
{
    return HistoryItem(QStringLiteral("https://bit.ly/%1").arg(n), 1, 2,
                       QStringLiteral("Shot %1.png").arg(n));
}

// Each test gets a new temporary directory and a UserDefaults backed by a plist inside it, so
// stored lists never carry from one test to the next. m_dir is declared before m_defaults, so it
// is constructed first and path() already names a real directory when m_defaults is built.
class HistoryManagerTest : public ::testing::Test {
protected:
    // The reopen steps reuse this path, so a second UserDefaults reads the very file the first one
    // wrote.
    QString path() const { return m_dir.filePath(QStringLiteral("defaults.plist")); }
    QTemporaryDir m_dir;
    UserDefaults m_defaults{path()};
};

TEST_F(HistoryManagerTest, KeepsTheNewestFiveNewestFirstAndStoresThem)
{
    HistoryManager manager(m_defaults);
    // Each entry is the list size seen inside the change callback, which shows the list is already
    // updated by the time observers run.
    std::vector<size_t> announced;
    const Observation observation =
        manager.observe(HistoryManager::recentUploadsKey, [&](const Change&) {
            announced.push_back(manager.recentUploads().size());
        });
    for (int n = 1; n <= 6; ++n)
        manager.addItem(item(n));

    // Six adds give six notifications. The sixth still reports 5 because the oldest item is
    // dropped as item 6 goes in, so the list never holds more than five.
    EXPECT_EQ(announced, (std::vector<size_t>{1, 2, 3, 4, 5, 5}));
    // Newest first: item 6 leads and item 1 has been evicted.
    const std::vector<HistoryItem> expected{item(6), item(5), item(4), item(3), item(2)};
    EXPECT_EQ(manager.recentUploads(), expected);
    // The stored bytes decode to the same list, so each addItem writes through to the defaults and
    // not only to memory.
    EXPECT_EQ(HistoryManager::decodeList(*m_defaults.dataValue(HistoryManager::recentUploadsKey)),
              expected);

    // A new start reads the same list back.
    m_defaults.synchronize();
    // synchronize has written the list to the file, and a second UserDefaults on the same path
    // stands in for a fresh launch.
    UserDefaults reopened(path());
    EXPECT_EQ(HistoryManager(reopened).recentUploads(), expected);
}

TEST_F(HistoryManagerTest, ClearingStoresAnEmptyList)
{
    HistoryManager manager(m_defaults);
    manager.addItem(item(1));
    manager.clearHistory();
    EXPECT_TRUE(manager.recentUploads().empty());
    const std::optional<QByteArray> stored = m_defaults.dataValue(HistoryManager::recentUploadsKey);
    ASSERT_TRUE(stored.has_value()) << "the key holds an empty list, it is not removed";
    QString error;
    // Passing the error out-parameter separates the two empty outcomes: an empty result with empty
    // error text is a valid empty archive, not a failed decode.
    EXPECT_TRUE(HistoryManager::decodeList(*stored, &error).empty());
    EXPECT_TRUE(error.isEmpty());
}

// An object of a class the list does not allow.
struct Stranger final : KeyedEncodable {
    // The class name here is not on the list decodeList accepts, so any array holding this object
    // is refused whole.
    ArchiveClass archiveClass() const override
    {
        return {QStringLiteral("NSURL"), {QStringLiteral("NSObject")}};
    }
    void encode(KeyedArchiver& archiver) const override
    {
        archiver.encodeString(QStringLiteral("NS.relative"), "file:///");
    }
};

// The class name is an accepted record class, but only a file name is encoded and no link.
struct NoLink final : KeyedEncodable {
    ArchiveClass archiveClass() const override
    {
        return {QStringLiteral("HistoryItem"), {QStringLiteral("NSObject")}};
    }
    void encode(KeyedArchiver& archiver) const override
    {
        archiver.encodeString(QStringLiteral("filename"), "x.png");
    }
};

TEST_F(HistoryManagerTest, UnreadableOrHostileStoredListsStartEmpty)
{
    const HistoryItem good = item(1);
    const NoLink noLink;
    ArchiveArray withHole;
    // The linkless record comes first, so the test also shows that skipping it does not stop
    // decoding of the records after it.
    withHole.appendObject(noLink).appendObject(good);
    EXPECT_EQ(HistoryManager::decodeList(*KeyedArchiver::archiveRoot(withHole)),
              std::vector<HistoryItem>{good})
        << "a record without a link is skipped";

    const Stranger stranger;
    ArchiveArray foreign;
    foreign.appendObject(good).appendObject(stranger);
    QString error;
    // One disallowed class anywhere rejects the whole array, including the valid record before it,
    // and the reason goes into error. A missing link, by contrast, drops only its own record.
    EXPECT_TRUE(HistoryManager::decodeList(*KeyedArchiver::archiveRoot(foreign), &error).empty());
    EXPECT_FALSE(error.isEmpty());

    HistoryItem huge = item(2);
    // One character past kMaxLinkLength.
    huge.link = QString(HistoryItem::kMaxLinkLength + 1, u'a');
    ArchiveArray tooLong;
    tooLong.appendObject(huge);
    EXPECT_TRUE(HistoryManager::decodeList(*KeyedArchiver::archiveRoot(tooLong)).empty());

    // These bytes are not an archive at all. The manager must start empty, log the failure, and
    // still accept new items, which replace the bad stored value.
    m_defaults.setValue(HistoryManager::recentUploadsKey, QByteArray("not an archive"));
    // The capture starts before the manager is built so the line logged while loading is caught.
    LogCapture log;
    HistoryManager manager(m_defaults);
    EXPECT_TRUE(manager.recentUploads().empty());
    EXPECT_FALSE(log.lines().empty());
    manager.addItem(good);
    EXPECT_EQ(HistoryManager::decodeList(*m_defaults.dataValue(HistoryManager::recentUploadsKey)),
              std::vector<HistoryItem>{good});
}

// A link or file name too long for a record costs only its own record when a list is read, and
// the same rule keeps it from being added, so it can never take the rest of the list with it.
TEST_F(HistoryManagerTest, ARecordTooLongCostsOnlyItself)
{
    const QString linkStart = QStringLiteral("https://bit.ly/");
    HistoryItem atLimit = item(1);
    atLimit.link = linkStart + QString(HistoryItem::kMaxLinkLength - linkStart.size(), u'a');
    HistoryItem longLink = item(2);
    // One character past the limit.
    longLink.link = atLimit.link + u'a';
    HistoryItem longName = item(3);
    longName.filename = QString(HistoryItem::kMaxFilenameLength + 1, u'n');
    const HistoryItem plain = item(4);
    ArchiveArray array;
    array.appendObject(atLimit).appendObject(longLink).appendObject(longName).appendObject(plain);
    QString error;
    // Only the two over-long records drop out and error stays empty, so a length breach is not
    // treated like a disallowed class.
    EXPECT_EQ(HistoryManager::decodeList(*KeyedArchiver::archiveRoot(array), &error),
              (std::vector<HistoryItem>{atLimit, plain}));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    HistoryManager manager(m_defaults);
    manager.addItem(plain);
    // Capture starts after the first add so only the refusals are counted.
    LogCapture log;
    manager.addItem(longLink);
    manager.addItem(longName);
    // Added last, atLimit is newest and leads the list; the two refused items never entered it.
    manager.addItem(atLimit);
    const std::vector<HistoryItem> expected{atLimit, plain};
    EXPECT_EQ(manager.recentUploads(), expected);
    // Two identical lines, one per refused item; the accepted atLimit adds none.
    EXPECT_EQ(log.texts(),
              QStringList(2, QStringLiteral("Not adding an upload to the recent uploads: its link "
                                            "or file name is longer than a record may hold.")));
    m_defaults.synchronize();
    UserDefaults reopened(path());
    EXPECT_EQ(HistoryManager(reopened).recentUploads(), expected);
}

TEST_F(HistoryManagerTest, MoreThanFiveStoredAreCutToFive)
{
    ArchiveArray array;
    std::vector<HistoryItem> items;
    for (int n = 0; n < 8; ++n)
        items.push_back(item(n));
    for (const HistoryItem& i : items)
        array.appendObject(i);
    // Storing eight records directly goes around addItem's cap of five.
    m_defaults.setValue(HistoryManager::recentUploadsKey, *KeyedArchiver::archiveRoot(array));
    // Loading trims the list to five. Which five remain is not checked here.
    EXPECT_EQ(HistoryManager(m_defaults).recentUploads().size(), 5u);
}

// ---- The menu ----

QStringList titles(const QMenu& menu)
{
    // Separators become "---", so a whole menu's layout compares as one string list.
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

TEST_F(HistoryManagerTest, MenuFollowsTheListAndOpensOnlyWebLinks)
{
    HistoryManager manager(m_defaults);
    QMenu menu;
    UploadsMenuController controller(&menu, manager);
    // An empty list shows one disabled placeholder item.
    EXPECT_EQ(titles(menu), QStringList{"No uploads"});
    EXPECT_FALSE(menu.actions()[0]->isEnabled());

    manager.addItem(item(1));
    manager.addItem(
        HistoryItem(QStringLiteral("https://cl.test/p"), 2, 0, QStringLiteral("R&D.png")));
    manager.addItem(
        HistoryItem(QStringLiteral("file:///etc/passwd"), 2, 0, QStringLiteral("odd.png")));
    EXPECT_EQ(titles(menu),
              (QStringList{"odd.png", "R&&D.png", "Shot 1.png", "---", "Clear Menu"}));

    std::vector<QUrl> opened;
    // The opener records URLs instead of opening them and is reset to nullptr right after, so
    // later tests use the normal opener.
    LinkOpener::setOpenerForTesting([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Index 1 is the https item and index 0 the file: item. Only the web link reaches the opener.
    menu.actions()[1]->trigger();
    menu.actions()[0]->trigger();
    LinkOpener::setOpenerForTesting(nullptr);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://cl.test/p")});

    // The last action is "Clear Menu". The test waits with qWaitFor, so the clear may land on a
    // later event-loop turn rather than inside trigger.
    menu.actions().last()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.recentUploads().empty(); }, 2000));
    EXPECT_EQ(titles(menu), QStringList{"No uploads"});
}

TEST_F(HistoryManagerTest, MenuIsFilledAtOnceFromAStoredList)
{
    // This manager writes three items to the shared defaults; the second manager, built
    // afterwards, loads them.
    HistoryManager first(m_defaults);
    for (int n = 1; n <= 3; ++n)
        first.addItem(item(n));
    HistoryManager manager(m_defaults);
    QMenu menu;
    UploadsMenuController controller(&menu, manager);
    // The menu is filled when the controller is constructed, with no change event needed.
    EXPECT_EQ(titles(menu),
              (QStringList{"Shot 3.png", "Shot 2.png", "Shot 1.png", "---", "Clear Menu"}));
}

} // namespace
} // namespace scrivlet::test
