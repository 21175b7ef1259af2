// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// The one state the selection views of every screen share; the numbers travel in notifications.
enum class RecordScreenState : unsigned { Selecting = 0, Starting = 1, Recording = 2, Done = 3 };

namespace record {

inline const QString stateChangedNotification =
    QStringLiteral("RecordScreenViewStateChangedNotification");
inline const QString selectionMouseDownNotification =
    QStringLiteral("RecordScreenViewSelectionMouseDownNotification");
inline const QString stateKey = QStringLiteral("state");
// The longest recording; also what the elapsed-time line around the selection counts to.
constexpr int kMaximumDurationMs = 10000;

} // namespace record

} // namespace scrivlet
