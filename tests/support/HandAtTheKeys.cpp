/*
 * Types keys through XTest from a thread started in the constructor, on an X connection of its
 * own. run sleeps until each key's atMs, counted from when the thread starts, sends the key
 * through sendKey, and syncs with the server before setting m_done. The destructor joins that
 * thread, so it blocks until the last key is out.
 */
#include "support/HandAtTheKeys.h"

#include <QStringList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>

namespace {

void press(Display* dpy, KeySym sym, bool down)
{
    // A keysym with no key on the current keyboard map gives code 0 and is skipped without a word.
    if (const KeyCode code = XKeysymToKeycode(dpy, sym))
        XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
}

// One key by its name, with the modifiers it names held, and Shift where its character needs it.
void sendKey(Display* dpy, const QString& name)
{
    QStringList parts = name.split(QLatin1Char('+'));
    const QString last = parts.takeLast();
    QList<KeySym> held;
    // Modifiers other than ctrl, shift and alt are ignored; the names match in any case.
    for (const QString& mod : std::as_const(parts)) {
        const QString m = mod.toLower();
        if (m == QLatin1String("ctrl"))
            held << XK_Control_L;
        else if (m == QLatin1String("shift"))
            held << XK_Shift_L;
        else if (m == QLatin1String("alt"))
            held << XK_Alt_L;
    }
    KeySym sym = NoSymbol;
    if (last.size() == 1) {
        // A Latin-1 character is its own keysym. When the key's unshifted symbol differs, as for
        // 'E' on the key that gives 'e', Shift is added.
        sym = last.at(0) == QLatin1Char(' ') ? KeySym(XK_space) : KeySym(last.at(0).unicode());
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        if (code && XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && !held.contains(XK_Shift_L))
            held << XK_Shift_L;
    } else {
        sym = XStringToKeysym(last.toLatin1().constData());
    }
    for (const KeySym mod : std::as_const(held))
        press(dpy, mod, true);
    press(dpy, sym, true);
    press(dpy, sym, false);
    // The modifiers go up in the reverse of the order they went down.
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        press(dpy, *it, false);
    XFlush(dpy);
}

} // namespace

QList<HandAtTheKeys::Key> HandAtTheKeys::typed(const QString& text, int atMs, int gapMs)
{
    QList<Key> keys;
    for (const QChar c : text) {
        // Example: "ab" with atMs 100 and gapMs 50 gives 'a' at 100 and 'b' at 150.
        keys.append({atMs, QString(c)});
        atMs += gapMs;
    }
    return keys;
}

HandAtTheKeys::HandAtTheKeys(QList<Key> keys)
    : m_keys(std::move(keys))
{
    m_thread = std::thread(&HandAtTheKeys::run, this, qgetenv("DISPLAY"));
}

HandAtTheKeys::~HandAtTheKeys()
{
    m_thread.join();
}

void HandAtTheKeys::run(const QByteArray& display)
{
    // An empty DISPLAY passes null, which makes Xlib read DISPLAY itself.
    Display* dpy = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!dpy) {
        m_connected = false;
        m_done = true;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const Key& key : std::as_const(m_keys)) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(key.atMs));
        sendKey(dpy, key.name);
    }
    // XSync waits until the server has handled every fake event, so done() means delivered, not
    // only queued.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    m_done = true;
}
