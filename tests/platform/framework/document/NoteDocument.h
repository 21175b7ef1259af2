// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/document/DocumentBase.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace scrivlet::test {

// A document whose saved form is its text, and whose answer to "may I close?" a test sets, at
// once or later (as an alert answers).
class NoteDocument : public DocumentBase {
public:
    NoteDocument() : DocumentBase(QStringLiteral("test.note")) {}

    std::optional<QByteArray> dataOfType(const QString&, Error* error) override
    {
        if (failSaving) {
            if (error && describeFailure)
                *error = Error{QStringLiteral("Test"), 9, QStringLiteral("no data today")};
            return std::nullopt;
        }
        return text;
    }
    bool readFromData(const QByteArray& data, const QString&, Error* error) override
    {
        if (!data.startsWith("note:")) {
            if (error)
                *error = Error{QStringLiteral("Test"), 1, QStringLiteral("not a note")};
            return false;
        }
        text = data;
        return true;
    }
    void canClose(std::function<void(bool)> answer) override
    {
        ++asked;
        if (answersLater)
            waiting = std::move(answer);
        else
            answer(mayClose);
    }
    bool autosavesDrafts() const override { return keepsDraft; }
    // Answers the question that is waiting.
    void answer(bool yes)
    {
        const auto pending = std::exchange(waiting, nullptr);
        ASSERT_TRUE(pending) << "nobody asked";
        pending(yes);
    }

    QByteArray text = "note: hello";
    bool failSaving = false;
    bool describeFailure = true;
    bool mayClose = true;
    bool answersLater = false;
    bool keepsDraft = true;
    int asked = 0;
    std::function<void(bool)> waiting;
};

// One change the way models make them: the inverse goes to the document's undo manager.
struct Field {
    int value = 0;
    void set(UndoManager& undo, int v)
    {
        const int old = value;
        value = v;
        undo.registerUndo(this, [this, &undo, old] { set(undo, old); });
    }
};

} // namespace scrivlet::test
