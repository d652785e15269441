#include "platform/CommandRouter.h"

#include "platform/CommandTarget.h"
#include "platform/KeyboardActivity.h"
#include "platform/Menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <array>
#include <iterator>
#include <optional>

namespace {

// A command the user's key or click chose: what it opens later on its way (after a connection
// check, a lookup, a read) is still the answer to it, and opens at once.
class UserCommand
{
public:
    UserCommand()
    {
        if (KeyboardActivity::answeringTheUser())
            m_request.emplace();
    }

private:
    std::optional<KeyboardActivity::UserRequest> m_request;
};

CommandTarget* s_appTarget = nullptr;
int s_updates = 0;
std::function<void(const QString&)> s_beforeCommand;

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
    bool isObject = false;

    explicit Level(CommandTarget* t)
        : target(t)
        , object(asObject(t))
        , isObject(object != nullptr)
    {
    }
    CommandTarget* get() const { return isObject && !object ? nullptr : target; }
};

// Visits the targets of the three levels in the order given, each once and only while it still
// exists; stops at the first visit that returns true, and says whether one did.
template <typename Visit>
bool forEachLevel(const std::array<CommandTarget*, 3>& targets, Visit visit)
{
    const Level levels[] = {Level(targets[0]), Level(targets[1]), Level(targets[2])};
    CommandTarget* done[3] = {};
    for (int i = 0; i < 3; ++i) {
        CommandTarget* target = levels[i].get();
        if (!target || target == done[0] || target == done[1])
            continue;
        done[i] = target;
        if (visit(target))
            return true;
    }
    return false;
}

const char* const kEditItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

// The six Edit items, in the order of kEditItems.
enum class EditItem { Undo, Cut, Copy, Paste, Clear, SelectAll };

std::optional<EditItem> editItemNamed(const QString& name)
{
    const QString item = name.toLower();
    for (int i = 0; i < int(std::size(kEditItems)); ++i)
        if (item == QString::fromLatin1(kEditItems[i]).toLower())
            return EditItem(i);
    return std::nullopt;
}

void clearSelection(QLineEdit* line)
{
    line->del();
}

template <typename TextEdit>
void clearSelection(TextEdit* text)
{
    text->textCursor().removeSelectedText();
}

// Which Edit items a field allows at the moment.
struct EditRules
{
    bool undo, cut, copy, paste, clear, selectAll;
};

// One field's part: whether the item is enabled now and, when run, doing it.
template <typename Field>
bool editField(Field* field, EditItem item, const EditRules& rules, bool run, bool* enabled)
{
    switch (item) {
    case EditItem::Undo:
        *enabled = rules.undo;
        if (run) field->undo();
        break;
    case EditItem::Cut:
        *enabled = rules.cut;
        if (run) field->cut();
        break;
    case EditItem::Copy:
        *enabled = rules.copy;
        if (run) field->copy();
        break;
    case EditItem::Paste:
        *enabled = rules.paste;
        if (run) field->paste();
        break;
    case EditItem::Clear:
        *enabled = rules.clear;
        if (run) clearSelection(field);
        break;
    case EditItem::SelectAll:
        *enabled = rules.selectAll;
        if (run) field->selectAll();
        break;
    }
    return true;
}

template <typename TextEdit>
bool editText(TextEdit* text, EditItem item, bool run, bool* enabled)
{
    const bool editable = !text->isReadOnly();
    const bool selected = text->textCursor().hasSelection();
    return editField(text,
                     item,
                     {.undo = editable && text->document()->isUndoAvailable(),
                      .cut = editable && selected,
                      .copy = selected,
                      .paste = editable,
                      .clear = editable && selected,
                      .selectAll = !text->document()->isEmpty()},
                     run,
                     enabled);
}

// The standard editing of the focused text field, for the Edit items no handler of ours consumed.
bool standardEdit(const QString& name, bool run, bool* enabled)
{
    const std::optional<EditItem> item = editItemNamed(name);
    if (!item)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        const bool selected = line->hasSelectedText();
        // No copying out of a password field.
        const bool shown = line->echoMode() == QLineEdit::Normal;
        return editField(line,
                         *item,
                         {.undo = editable && line->isUndoAvailable(),
                          .cut = editable && selected && shown,
                          .copy = selected && shown,
                          .paste = editable,
                          .clear = editable && selected,
                          .selectAll = !line->text().isEmpty()},
                         run,
                         enabled);
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return editText(text, *item, run, enabled);
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        return editText(text, *item, run, enabled);
    return false;
}

void runBeforeCommand(const QString& itemName)
{
    if (s_beforeCommand && !editItemNamed(itemName))
        s_beforeCommand(itemName);
}

} // namespace

CommandRouter::CommandRouter(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

CommandRouter* CommandRouter::instance()
{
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

void CommandRouter::setBeforeCommand(std::function<void(const QString&)> hook)
{
    s_beforeCommand = std::move(hook);
}

bool CommandRouter::dispatch(const QString& itemName)
{
    const UserCommand asked;
    runBeforeCommand(itemName);
    // A command may be chosen before any menu opened (e.g. from a test or the tray).
    bool ran = false;
    const bool consumed = forEachLevel({focusTarget(), frontTarget(), s_appTarget}, [&](CommandTarget* target) {
        const std::optional<bool> result = target->runMenuHandler(itemName);
        ran = ran || result.has_value();
        return result.value_or(false);
    });
    if (consumed)
        return true;
    bool enabled = false;
    if (standardEdit(itemName, false, &enabled) && enabled) {
        standardEdit(itemName, true, &enabled);
        return true;
    }
    return ran;
}

bool CommandRouter::dispatchFrom(CommandTarget* window, const QString& itemName)
{
    const UserCommand asked;
    runBeforeCommand(itemName);
    bool ran = false;
    forEachLevel({nullptr, window, s_appTarget}, [&](CommandTarget* target) {
        const std::optional<bool> result = target->runMenuHandler(itemName);
        ran = ran || result.has_value();
        return result.value_or(false);
    });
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

    forEachLevel({s_appTarget, frontTarget(), focusTarget()}, [](CommandTarget* target) {
        target->Event_EnableMenuItems();
        return false;
    });

    // Two items on one key would both go dead in Qt; the key goes to the first that can act.
    for (const QStringList& group : menu->sharedShortcuts()) {
        QString owner;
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
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            updateMenus();
    }
    return QObject::eventFilter(watched, event);
}
