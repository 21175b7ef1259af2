// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/Alert.h"

namespace scrivlet {

// Shows alerts as message boxes: modal to their window (a sheet where the desktop draws one),
// application-modal when there is no window. The first button is the default and, with two or
// more, the last one answers Escape.
class WidgetAlertPresenter : public AlertPresenter {
public:
    void present(QObject* window, const Alert& alert, Answer answer) override;
};

} // namespace scrivlet
