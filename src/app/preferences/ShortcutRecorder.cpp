// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/ShortcutRecorder.h"

#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace scrivlet {

namespace {

// Key positions run from 0 to 127.
constexpr int kPositions = 128;

// A press of one of these only changes modifiers, so recording goes on: holding Ctrl before
// pressing S does not end it. Key_unknown is listed so presses Qt cannot name are ignored too.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(UserDefaults& defaults, QString defaultsKey,
                                   const KeyboardLayout& layout, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_key(std::move(defaultsKey)), m_layout(layout)
{
    // Strong focus lets this widget receive the key events; both buttons take no focus so it stays
    // here.
    setFocusPolicy(Qt::StrongFocus);
    m_button = new QPushButton(this);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setMinimumWidth(160);
    m_clear = new QToolButton(this);
    m_clear->setText(QStringLiteral("\u00d7"));
    m_clear->setToolTip(QStringLiteral("No shortcut"));
    m_clear->setFocusPolicy(Qt::NoFocus);
    auto* layoutBox = new QHBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addWidget(m_button, 1);
    layoutBox->addWidget(m_clear);
    // The same button starts recording and, while recording, cancels it.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_recording)
            cancelRecording();
        else
            startRecording();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { clear(); });
    // Every change to the setting refreshes the text, including the writes this control makes.
    m_observation = m_defaults.observe(m_key, [this](const Change&) { refresh(); });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // A recorder destroyed mid-recording still gives the keyboard back.
    if (m_recording)
        releaseKeyboard();
}

std::optional<Shortcut> ShortcutRecorder::shortcut() const
{
    return StoredShortcut::read(m_defaults, m_key);
}

void ShortcutRecorder::refresh()
{
    if (m_recording) {
        m_button->setText(QStringLiteral("Type a shortcut"));
        return;
    }
    const auto stored = shortcut();
    // No stored shortcut, one without a key, or an empty key sequence all give empty text, shown
    // as "Record Shortcut".
    const QString text = stored && stored->hasKey()
                             ? stored->keySequence(m_layout).toString(QKeySequence::NativeText)
                             : QString();
    m_button->setText(text.isEmpty() ? QStringLiteral("Record Shortcut") : text);
}

void ShortcutRecorder::startRecording()
{
    // Guards against grabbing the keyboard twice.
    if (m_recording)
        return;
    m_recording = true;
    // Focus comes first, so key presses and the later focus loss that cancels recording reach this
    // widget.
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    refresh();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    refresh();
}

void ShortcutRecorder::cancelRecording()
{
    // Ends recording without a write, so the stored shortcut is unchanged.
    stopRecording();
}

void ShortcutRecorder::clear()
{
    // Recording stops before the write, so the refresh that the write triggers shows the stored
    // text rather than "Type a shortcut".
    stopRecording();
    // When the empty shortcut gives no data, nothing is written.
    if (const auto data = StoredShortcut::data(Shortcut()))
        m_defaults.setValue(m_key, *data);
}

std::optional<int> ShortcutRecorder::keyPosition(int key, quint32 nativeScanCode) const
{
    // With a scan code the layout's answer is used as it stands, even when it is empty.
    if (nativeScanCode != 0)
        return m_layout.keyCode(nativeScanCode);
    // Fallback: the first position from 0 to 127 whose Qt key matches is taken.
    for (int position = 0; position < kPositions; ++position) {
        if (m_layout.qtKey(position) == Qt::Key(key))
            return position;
    }
    return std::nullopt;
}

bool ShortcutRecorder::takeKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    // Returns false while not recording or for a modifier alone; recording then carries on.
    if (!m_recording || isModifierKey(key))
        return false;
    const quint32 flags = ModifierFlags::fromQt(modifiers);
    const quint32 chordFlags =
        ModifierFlags::kCommand | ModifierFlags::kOption | ModifierFlags::kControl;
    // Escape and Backspace or Delete count only without modifiers; Ctrl+Escape, for example, goes
    // on to the chord check.
    if (flags == 0 && key == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    if (flags == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        clear();
        return true;
    }
    // A plain key (or one with Shift alone) would be taken from every program's typing.
    const auto position = keyPosition(key, nativeScanCode);
    // Example: Shift+A has only Shift, so the mask gives 0: beep and keep recording. Ctrl+Shift+A
    // with a known position is stored.
    if ((flags & chordFlags) == 0 || !position) {
        QApplication::beep();
        return false;
    }
    // Stops before the write, for the same reason as in clear().
    stopRecording();
    if (const auto data = StoredShortcut::data(Shortcut(*position, flags)))
        m_defaults.setValue(m_key, *data);
    return true;
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        // Space or Return starts recording from the keyboard, like a click.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
            startRecording();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Every key is accepted while recording, even a rejected one, so none reaches the parent.
    takeKey(event->key(), event->modifiers(), event->nativeScanCode());
    event->accept();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    // Losing focus ends recording and releases the keyboard grab.
    cancelRecording();
    QWidget::focusOutEvent(event);
}

} // namespace scrivlet
