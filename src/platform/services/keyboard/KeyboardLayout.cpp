// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/KeyboardLayout.h"

#include "platform/base/core/Log.h"
#include "platform/services/keyboard/KeyPositions.h"

#include <QGuiApplication>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace scrivlet {

namespace {

// Function-local static holding the test override; it owns the installed layout until it is
// replaced, and is destroyed at program exit.
std::unique_ptr<KeyboardLayout>& overrideLayout()
{
    static std::unique_ptr<KeyboardLayout> layout;
    return layout;
}

// Keys that type no character, by keysym.
constexpr std::array<std::pair<quint32, Qt::Key>, 22> kSpecialKeys{{
    {XKB_KEY_Return, Qt::Key_Return},
    {XKB_KEY_KP_Enter, Qt::Key_Enter},
    {XKB_KEY_Tab, Qt::Key_Tab},
    {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
    {XKB_KEY_BackSpace, Qt::Key_Backspace},
    {XKB_KEY_Escape, Qt::Key_Escape},
    {XKB_KEY_Delete, Qt::Key_Delete},
    {XKB_KEY_Insert, Qt::Key_Insert},
    {XKB_KEY_Home, Qt::Key_Home},
    {XKB_KEY_End, Qt::Key_End},
    {XKB_KEY_Prior, Qt::Key_PageUp},
    {XKB_KEY_Next, Qt::Key_PageDown},
    {XKB_KEY_Left, Qt::Key_Left},
    {XKB_KEY_Right, Qt::Key_Right},
    {XKB_KEY_Up, Qt::Key_Up},
    {XKB_KEY_Down, Qt::Key_Down},
    {XKB_KEY_Num_Lock, Qt::Key_NumLock},
    {XKB_KEY_Help, Qt::Key_Help},
    {XKB_KEY_KP_Delete, Qt::Key_Delete},
    {XKB_KEY_KP_Decimal, Qt::Key_Period},
    {XKB_KEY_KP_Equal, Qt::Key_Equal},
    {XKB_KEY_space, Qt::Key_Space},
}};

// Under X11 this reads the server's keymap through Qt's native interface. When Qt has no
// application object, or the platform is not X11, or reading fails (with a warning logged), it
// compiles the default rule names instead.
std::unique_ptr<KeyboardLayout> makeCurrent()
{
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (auto layout = KeyboardLayout::fromX11(x11->connection()))
            return layout;
        Log::warning(QStringLiteral("keyboard"),
                     QStringLiteral("The X server's keymap cannot be read; using the default one"));
    }
    return KeyboardLayout::fromNames();
}

} // namespace

// Takes over one reference to each object; the destructor gives both back.
KeyboardLayout::KeyboardLayout(xkb_context* context, xkb_keymap* keymap)
    : m_context(context), m_keymap(keymap)
{
}

KeyboardLayout::~KeyboardLayout()
{
    // The keymap is released before the context it was compiled in.
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromNames(const QString& layout,
                                                          const QString& variant)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    // These byte arrays must outlive the compile call below, because the rule names point into
    // them.
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    xkb_rule_names names{};
    // An empty name becomes nullptr, not "", so that xkbcommon falls back to its defaults for that
    // field.
    names.layout = layout.isEmpty() ? nullptr : layoutName.constData();
    names.variant = variant.isEmpty() ? nullptr : variantName.constData();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        // No object owns the context yet, so it is released here or it would leak.
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromX11(xcb_connection_t* connection)
{
    if (!connection)
        return nullptr;
    // The XKB extension has to be set up on the connection before the device id or the keymap can
    // be asked for; the null output arguments ignore the versions and event numbers it reports.
    if (!xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    // A negative id means the server gave no core keyboard device.
    if (device < 0)
        return nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

const KeyboardLayout& KeyboardLayout::current()
{
    // Checked on every call, so a test can install or remove an override at any time, even after
    // the real keymap has been read.
    if (overrideLayout())
        return *overrideLayout();
    // FIXME: read once; a layout switched while the program runs relabels the menus only at the
    // next start (grabs are by key position and stay right).
    static const std::unique_ptr<KeyboardLayout> layout = makeCurrent();
    return *layout;
}

void KeyboardLayout::setCurrentForTesting(std::unique_ptr<KeyboardLayout> layout)
{
    overrideLayout() = std::move(layout);
}

// Maps position to XKB name to this keymap's keycode. Example: 23 becomes "AE05", then the keycode
// this keymap assigns to AE05. Either step can fail and give nullopt.
std::optional<quint32> KeyboardLayout::keycode(int keyCode) const
{
    const auto name = KeyPositions::xkbName(keyCode);
    if (!name)
        return std::nullopt;
    const xkb_keycode_t code = xkb_keymap_key_by_name(m_keymap, name->constData());
    if (code == XKB_KEYCODE_INVALID)
        return std::nullopt;
    return code;
}

std::optional<int> KeyboardLayout::keyCode(quint32 keycode) const
{
    // Works in reverse; a key name the keymap has but the position table lacks gives nullopt from
    // KeyPositions.
    const char* name = xkb_keymap_key_get_name(m_keymap, keycode);
    if (!name)
        return std::nullopt;
    return KeyPositions::keyCode(QByteArray(name));
}

std::optional<quint32> KeyboardLayout::keysym(int keyCode) const
{
    const auto code = keycode(keyCode);
    if (!code)
        return std::nullopt;
    const xkb_keysym_t* syms = nullptr;
    // Layout 0, level 0 is what the key types with no modifier in the first layout; when a key has
    // several symbols there, only the first is used.
    if (xkb_keymap_key_get_syms_by_level(m_keymap, *code, 0, 0, &syms) < 1)
        return std::nullopt;
    return syms[0];
}

std::optional<Qt::Key> KeyboardLayout::qtKey(int keyCode) const
{
    const auto sym = keysym(keyCode);
    return sym ? qtKeyForKeysym(*sym) : std::nullopt;
}

QString KeyboardLayout::keysymName(quint32 keysym)
{
    char name[64] = {};
    // A zero or negative return, as for a value that names no keysym, gives an empty string.
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    return QString::fromUtf8(name);
}

std::optional<Qt::Key> KeyboardLayout::qtKeyForKeysym(quint32 keysym)
{
    // Checked first: these keys type no character, or one that the control-character test below
    // would reject. Space, for example, is 0x20 and would otherwise give nullopt.
    for (const auto& [sym, key] : kSpecialKeys) {
        if (sym == keysym)
            return key;
    }
    // F1 to F35 run in the same order in both sets, so XKB_KEY_F5 gives Key_F1 + 4, which is
    // Key_F5.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35)
        return Qt::Key(Qt::Key_F1 + int(keysym - XKB_KEY_F1));
    // Keypad digits are shown as plain digits: XKB_KEY_KP_7 gives Key_0 + 7, which is the key for
    // "7".
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return Qt::Key(Qt::Key_0 + int(keysym - XKB_KEY_KP_0));
    // Keys that type a character are named by it, letters in upper case.
    const char32_t ch = xkb_keysym_to_utf32(xkb_keysym_to_upper(keysym));
    // Zero (no character), the other control characters, space and DEL give nullopt; letters
    // arrive upper-cased, so the "a" keysym yields 0x41, Qt::Key_A.
    if (ch <= 0x20 || ch == 0x7f)
        return std::nullopt;
    return Qt::Key(ch);
}

} // namespace scrivlet
