/*
 * Handlers sit in a hash keyed by the lower-cased item name, so binding, lookup and running all
 * ignore letter case.
 */
#include "platform/CommandTarget.h"

CommandTarget::~CommandTarget() = default;

void CommandTarget::addMenuHandler(const QString& itemName, Handler handler)
{
    m_handlers.insert(itemName.toLower(), std::move(handler));
}

void CommandTarget::wrapMenuHandlers(const std::function<Handler(Handler)>& wrap)
{
    for (Handler& handler : m_handlers) {
        // Empty handlers are left empty, so runMenuHandler still treats them as unbound.
        if (handler)
            handler = wrap(std::move(handler));
    }
}

bool CommandTarget::hasMenuHandler(const QString& itemName) const
{
    return m_handlers.contains(itemName.toLower());
}

std::optional<bool> CommandTarget::runMenuHandler(const QString& itemName) const
{
    const auto it = m_handlers.constFind(itemName.toLower());
    if (it == m_handlers.constEnd() || !*it)
        return std::nullopt;
    // Copy first: a handler may rebind or destroy its owner.
    const Handler handler = *it;
    return handler();
}
