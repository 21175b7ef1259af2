// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace scrivlet {

// Asks the user once for a rating, after many documents have been opened: each opening counts
// one up to 100, and the opening after that shows the question. Whatever the answer, the question
// is never asked again. "Rate Scrivlet" opens the rating page, an https address kept in the
// settings (nothing opens while it is empty), and the answer is reported as the usage event
// "Ask For Rating".
class RatingPrompt {
public:
    static inline const QString screenshotCounterKey = QStringLiteral("kScreenshotCounter");
    static inline const QString alreadyAskedKey = QStringLiteral("kAlreadyAskedUserForRating");
    static inline const QString ratingPageKey = QStringLiteral("kRatingPageURLKey");
    static constexpr int openingsBeforeAsking = 100;

    // Counts one opening in `window`, or asks (an alert on `window`) when the count is reached.
    static void countOpeningOrAsk(QWidget* window);
};

} // namespace scrivlet
