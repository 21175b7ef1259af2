// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever lies in the drafts folder, start-up reopens the sound drafts and sets the rest aside
// at once, with the reason.
#include "platform/framework/document/DocumentBase.h"
#include "platform/framework/document/DocumentController.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// A document whose saved form is a line of text starting "note:".
class NoteDocument : public DocumentBase {
public:
    // The type name passed to DocumentBase is the only setup this document needs.
    NoteDocument() : DocumentBase(QStringLiteral("test.note")) {}

    // Saving never fails here: the saved form is the text exactly as it stands.
    std::optional<QByteArray> dataOfType(const QString&, Error*) override { return text; }
    bool readFromData(const QByteArray& data, const QString&, Error* error) override
    {
        // Anything not starting "note:" is refused, which is how the empty draft gets "not a note"
        // as its reason. On refusal, text keeps its old value.
        if (!data.startsWith("note:")) {
            if (error)
                *error = Error{QStringLiteral("Test"), 1, QStringLiteral("not a note")};
            return false;
        }
        text = data;
        return true;
    }
    // Closing is always allowed at once, so TearDown's close loop never waits for an answer.
    void canClose(std::function<void(bool)> answer) override { answer(true); }

    QByteArray text;
};

class HostileDraftsTest : public ::testing::Test {
protected:
    // The temporary folder holds the targets of the links, outside the drafts folder, so those
    // targets are never scanned as drafts themselves.
    void SetUp() override
    {
        ASSERT_TRUE(m_outside.isValid());
        const auto folder = DocumentController::draftsFolder();
        ASSERT_TRUE(folder);
        m_drafts = *folder;
    }

    void TearDown() override
    {
        auto& controller = DocumentController::shared();
        // This loop reads the list again after each close, so it ends only if each close takes the
        // document out of the controller's list.
        while (!controller.documents().empty())
            controller.documents().front()->close();
        // Emptying the drafts folder keeps one test's drafts out of the next test's start-up.
        QDir(m_drafts).removeRecursively();
    }

    QString draft(const QString& name) const { return m_drafts + QLatin1Char('/') + name; }

    QTemporaryDir m_outside;
    QString m_drafts;
};

// An ASSERT in this helper returns only from the helper, so callers check HasFatalFailure
// afterwards.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST_F(HostileDraftsTest, SoundDraftsReopenAndTheRestAreSetAsideAtOnce)
{
    // A FIFO behind a link hung every start-up in open(), and /dev/zero behind one was read
    // until memory ran out: its size reads 0, so the size check let it through.
    const QString fifo = m_outside.filePath("pipe");
    test::makeFifo(fifo);
    const QString outsideNote = m_outside.filePath("note");
    writeFile(outsideNote, "note: from elsewhere");
    ASSERT_FALSE(HasFatalFailure());

    // Each reason is the text the log line must end with for that draft.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* reason; // empty: the draft reopens
    } cases[] = {
        {"link to a FIFO.scrivlet", [&](const QString& path) { test::makeLink(fifo, path); },
         "it is a symbolic link"},
        {"link to dev zero.scrivlet",
         [](const QString& path) { test::makeLink(QStringLiteral("/dev/zero"), path); },
         "it is a symbolic link"},
        // Drafts are only ever written here, as files: a link was put here by someone else.
        {"link to a note.scrivlet", [&](const QString& path) { test::makeLink(outsideNote, path); },
         "it is a symbolic link"},
        {"past the bound.scrivlet",
         [](const QString& path) { test::makeSparseFile(path, (qint64(1) << 30) + 1); },
         "it is larger than 1 GiB"},
        {"empty.scrivlet", [](const QString& path) { writeFile(path, {}); }, "not a note"},
        {"sound.scrivlet", [](const QString& path) { writeFile(path, "note: kept"); }, ""},
    };
    // Every case is made under its own name in the drafts folder before start-up reads that
    // folder.
    for (const auto& c : cases)
        c.make(draft(QString::fromUtf8(c.name)));
    ASSERT_FALSE(HasFatalFailure());

    test::LogCapture log;
    std::vector<Error> errors;
    // The ten seconds bound the wait that answer.inTime reports below, so a draft that blocks in
    // open fails the test instead of hanging it.
    const auto answer = test::answerWithin(10s, {fifo}, [&] {
        return DocumentController::shared().reopenDrafts(
            [] { return std::make_shared<NoteDocument>(); }, &errors);
    });
    EXPECT_TRUE(answer.inTime) << "start-up must not wait on a draft";

    ASSERT_EQ(answer.value.size(), 1u);
    EXPECT_EQ(static_cast<NoteDocument&>(*answer.value[0]).text, QByteArray("note: kept"));
    // There is one error per case with a reason: six cases minus the sound one gives five.
    EXPECT_EQ(errors.size(), std::size(cases) - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = draft(QString::fromUtf8(c.name));
        const QString reason = QString::fromUtf8(c.reason);
        if (reason.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(path));
            continue;
        }
        // QFileInfo::exists follows links, so isSymLink is also checked; otherwise a link left in
        // place whose target is gone would look absent.
        EXPECT_FALSE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
        // A link that was set aside is still a link under its new ".unreadable" name, so either
        // form counts.
        EXPECT_TRUE(QFileInfo(path + ".unreadable").isSymLink() ||
                    QFileInfo::exists(path + ".unreadable"))
            << "set aside, not deleted";
        // For example: "Could not reopen the draft …/empty.scrivlet: not a note".
        const QString line = QStringLiteral("Could not reopen the draft %1: %2").arg(path, reason);
        EXPECT_TRUE(log.contains(line)) << "missing log line: " << line.toStdString();
    }
    // Setting a link aside moves the link itself and leaves its target in place.
    EXPECT_TRUE(QFileInfo::exists(outsideNote)) << "what a link points at is left alone";
}
