// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/input/InputOrigin.h"

#include "platform/services/input/Modifiers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace scrivlet {

namespace {

struct OriginState {
    InputKind recorded = InputKind::None;
    std::optional<InputKind> overridden;
    QPointer<InputOrigin> filter;
};

OriginState& state()
{
    static OriginState s;
    return s;
}

void installOnStartup()
{
    InputOrigin::install();
}

} // namespace

// Installed as soon as the application object exists, so the very first action already knows
// where it came from.
Q_COREAPP_STARTUP_FUNCTION(installOnStartup)

void InputOrigin::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    OriginState& s = state();
    if (s.filter && s.filter->parent() == app)
        return;
    // Owned by the application: a test that makes a second application gets a second filter.
    s.filter = new InputOrigin;
    s.filter->setParent(app);
    app->installEventFilter(s.filter);
}

InputKind InputOrigin::current()
{
    const OriginState& s = state();
    return s.overridden ? *s.overridden : s.recorded;
}

void InputOrigin::overrideForTesting(std::optional<InputKind> kind)
{
    state().overridden = kind;
}

bool InputOrigin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!Modifiers::isModifierKey(key->key()))
            state().recorded = InputKind::Key;
        break;
    }
    case QEvent::Shortcut:
        state().recorded = InputKind::Key;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        state().recorded = InputKind::Mouse;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
