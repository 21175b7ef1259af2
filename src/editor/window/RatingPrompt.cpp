// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/RatingPrompt.h"

#include "analytics/MixpanelEventt.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace scrivlet {

namespace {

void openRatingPage()
{
    // A missing setting is read as an empty address, which then fails the check below.
    const QUrl url(
        UserDefaults::standard().stringValue(RatingPrompt::ratingPageKey).value_or(QString()));
    // Only a web page: the address is a setting anyone can edit.
    if (url.isValid() && url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

} // namespace

void RatingPrompt::countOpeningOrAsk(QWidget* window)
{
    UserDefaults& defaults = UserDefaults::standard();
    // Once the question has been asked, neither counting nor asking happens again.
    if (defaults.boolValue(alreadyAskedKey))
        return;
    const qint64 count = defaults.integerValue(screenshotCounterKey);
    // A call that finds 99 stores 100 and returns. The next call finds 100 and asks.
    if (count < openingsBeforeAsking) {
        defaults.setValue(screenshotCounterKey, count + 1);
        return;
    }
    AlertPresenter* presenter = AlertPresenter::shared();
    // With no presenter, nothing is asked and the count stays at 100, so the next opening tries
    // again.
    if (presenter == nullptr)
        return;
    // The window is activated first so the alert appears on a window in front.
    if (window != nullptr)
        window->activateWindow();
    Alert alert;
    alert.messageText = QObject::tr("Rate Scrivlet");
    alert.informativeText = QObject::tr(
        "If you enjoy using Scrivlet, would you mind taking a moment to rate it in the App Store? "
        "It really helps. Thanks!");
    alert.style = AlertStyle::Informational;
    alert.buttons = {QObject::tr("Rate Scrivlet"), QObject::tr("No thanks")};
    // Button 0 is "Rate Scrivlet", and any other index counts as a dismissal. The asked flag is
    // set only here, so an alert that never gets an answer leaves the question open.
    presenter->present(window, alert, [](int button) {
        const bool rate = button == 0;
        if (rate)
            openRatingPage();
        UserDefaults::standard().setValue(alreadyAskedKey, true);
        MixpanelEventt::trackAskForRating(rate ? MixpanelEventt::RatingAction::Rate
                                               : MixpanelEventt::RatingAction::Dismiss);
    });
}

} // namespace scrivlet
