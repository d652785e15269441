/*
 * Routes menu commands and menu updates through three levels: the focused control (or the nearest
 * widget above it, short of its window, that takes commands), the active window, and the
 * application target set with setApplicationTarget. dispatch asks the levels from most specific to
 * least and falls back to the focused text field's standard editing. updateMenus resets every item
 * to its default, then lets the levels enable items from least to most specific, so the focused
 * control has the last word, and finally hands each shared key to one item. An event filter on the
 * application runs that update just before a modified key is matched.
 */
#include "app/CommandRouter.h"

#include "app/CommandTarget.h"
#include "app/Menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// Shared by dispatch, canReach and updateMenus; null until setApplicationTarget is called, and
// that level is then skipped.
CommandTarget* s_appTarget = nullptr;
int s_updates = 0;

QObject* asObject(CommandTarget* target)
{
    return dynamic_cast<QObject*>(target);
}

// The three levels of one lookup, guarded so that a handler that destroys a window (Close
// Window) does not leave a dangling level behind it.
struct Level
{
    CommandTarget* target = nullptr;
    QPointer<QObject> object;
    // Remembers that the target was a QObject, so that a null QPointer afterwards means
    // "destroyed" rather than "never an object".
    bool isObject = false;

    explicit Level(CommandTarget* t)
        : target(t)
        , object(asObject(t))
        , isObject(object != nullptr)
    {
    }
    // A target that is not a QObject cannot be watched and is returned as given.
    CommandTarget* get() const { return isObject && !object ? nullptr : target; }
};

// The standard editing of the focused text field, for the Edit items no handler of ours consumed.
bool standardEdit(const QString& name, bool run, bool* enabled)
{
    // Returns false, meaning "not a standard edit", when the focus is not one of the three text
    // field types or the item is not one of the six Edit items; the item name is compared in lower
    // case.
    QWidget* focus = QApplication::focusWidget();
    const QString item = name.toLower();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        const bool selected = line->hasSelectedText();
        if (item == QLatin1String("editundo")) {
            *enabled = editable && line->isUndoAvailable();
            if (run) line->undo();
        } else if (item == QLatin1String("editcut")) {
            *enabled = editable && selected && line->echoMode() == QLineEdit::Normal;
            if (run) line->cut();
        } else if (item == QLatin1String("editcopy")) {
            *enabled = selected && line->echoMode() == QLineEdit::Normal;
            if (run) line->copy();
        } else if (item == QLatin1String("editpaste")) {
            *enabled = editable;
            if (run) line->paste();
        } else if (item == QLatin1String("editclear")) {
            *enabled = editable && selected;
            if (run) line->del();
        } else if (item == QLatin1String("editselectall")) {
            *enabled = !line->text().isEmpty();
            if (run) line->selectAll();
        } else {
            return false;
        }
        return true;
    }
    // QTextEdit and QPlainTextEdit share these calls but no base class that has them, so one
    // generic lambda serves both.
    auto edit = [&](auto* text) {
        const bool editable = !text->isReadOnly();
        const bool selected = text->textCursor().hasSelection();
        if (item == QLatin1String("editundo")) {
            *enabled = editable && text->document()->isUndoAvailable();
            if (run) text->undo();
        } else if (item == QLatin1String("editcut")) {
            *enabled = editable && selected;
            if (run) text->cut();
        } else if (item == QLatin1String("editcopy")) {
            *enabled = selected;
            if (run) text->copy();
        } else if (item == QLatin1String("editpaste")) {
            *enabled = editable;
            if (run) text->paste();
        } else if (item == QLatin1String("editclear")) {
            *enabled = editable && selected;
            if (run) text->textCursor().removeSelectedText();
        } else if (item == QLatin1String("editselectall")) {
            *enabled = !text->document()->isEmpty();
            if (run) text->selectAll();
        } else {
            return false;
        }
        return true;
    };
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return edit(text);
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        return edit(text);
    return false;
}

const char* const kEditItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

} // namespace

CommandRouter::CommandRouter(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

CommandRouter* CommandRouter::instance()
{
    // Created on first use and parented to the application; the QPointer makes a later call build
    // a new router if that one was destroyed.
    static QPointer<CommandRouter> router;
    if (!router)
        router = new CommandRouter(qApp);
    return router;
}

void CommandRouter::setApplicationTarget(CommandTarget* target)
{
    s_appTarget = target;
}

CommandTarget* CommandRouter::applicationTarget()
{
    return s_appTarget;
}

CommandTarget* CommandRouter::focusTarget()
{
    QWidget* focus = QApplication::focusWidget();
    // The focused control, or the control it edits in (a list's cell editor), up to its window.
    for (QWidget* w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (auto* target = dynamic_cast<CommandTarget*>(w))
            return target;
    return nullptr;
}

CommandTarget* CommandRouter::frontTarget()
{
    return dynamic_cast<CommandTarget*>(QApplication::activeWindow());
}

bool CommandRouter::dispatch(const QString& itemName)
{
    // A command may be chosen before any menu opened (e.g. from a test or the tray).
    const Level levels[] = {Level(focusTarget()), Level(frontTarget()), Level(s_appTarget)};
    bool ran = false;
    CommandTarget* done[3] = {};
    for (int i = 0; i < 3; ++i) {
        CommandTarget* target = levels[i].get();
        // One object can appear at several levels; done makes sure each target runs the handler at
        // most once per command.
        if (!target || target == done[0] || target == done[1])
            continue;
        done[i] = target;
        // An empty result means the target has no handler for the item; false means it ran but
        // left the command to the next level; true ends the search.
        const std::optional<bool> result = target->runMenuHandler(itemName);
        if (!result)
            continue;
        ran = true;
        if (*result)
            return true;
    }
    bool enabled = false;
    // The first call only asks whether the edit applies and is enabled, so a disabled Paste or
    // Undo is never performed.
    if (standardEdit(itemName, false, &enabled) && enabled) {
        standardEdit(itemName, true, &enabled);
        return true;
    }
    // True once any level had a handler, even if none consumed the command.
    return ran;
}

bool CommandRouter::canReach(const QString& itemName)
{
    for (CommandTarget* target : {focusTarget(), frontTarget(), s_appTarget})
        if (target && target->hasMenuHandler(itemName))
            return true;
    return false;
}

void CommandRouter::updateMenus()
{
    // Counts every update since start; updateCount reports the total.
    ++s_updates;
    Menu* menu = Menu::instance();
    for (const QString& name : menu->itemNames()) {
        const Menu::Kind kind = menu->kind(name);
        if (kind == Menu::Kind::TopMenu || kind == Menu::Kind::SubMenu || kind == Menu::Kind::Separator)
            continue;
        menu->item(name)->setEnabled(menu->autoEnable(name));
    }
    for (const char* name : kEditItems) {
        bool enabled = false;
        if (standardEdit(QLatin1String(name), false, &enabled))
            menu->item(QLatin1String(name))->setEnabled(enabled);
    }

    // The order is the reverse of dispatch: each later, more specific level can override what an
    // earlier one enabled.
    const Level levels[] = {Level(s_appTarget), Level(frontTarget()), Level(focusTarget())};
    CommandTarget* done[3] = {};
    for (int i = 0; i < 3; ++i) {
        CommandTarget* target = levels[i].get();
        if (!target || target == done[0] || target == done[1])
            continue;
        done[i] = target;
        target->Event_EnableMenuItems();
    }

    // Two items on one key would both go dead in Qt; the key goes to the first that can act.
    for (const QStringList& group : menu->sharedShortcuts()) {
        QString owner;
        // For example, with group {A, B}, A disabled and B enabled with a handler at some level, B
        // keeps the key and A's shortcut is cleared; if neither qualifies, A keeps it.
        for (const QString& name : group)
            if (owner.isEmpty() && menu->item(name)->isEnabled() && canReach(name))
                owner = name;
        if (owner.isEmpty())
            owner = group.first();
        for (const QString& name : group)
            menu->item(name)->setShortcut(name == owner ? menu->defaultShortcut(name) : QKeySequence());
    }
}

int CommandRouter::updateCount()
{
    return s_updates;
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride reaches the widget before Qt matches a shortcut, so refreshing here with
    // Ctrl, Alt or Meta held brings enabled states and key owners up to date before the key is
    // handled; plain typing triggers no update.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            updateMenus();
    }
    // The event always continues to its target.
    return QObject::eventFilter(watched, event);
}
