/*
 * Reads toolbar icons and menu labels from the resource descriptions it is given.
 */
#include "shell/ToolbarResources.h"

#include "res/Resources.h"

std::vector<QIcon> LoadToolbarIcons(const ToolbarDesc& toolbar)
{
    std::vector<QIcon> icons;
    for (UINT id : toolbar.m_buttons)
    {
        if (id != 0)
            icons.push_back(LoadCommandIcon(id));
    }
    return icons;
}

QString MenuLabelOf(const MenuDesc& menu, UINT id)
{
    for (const MenuItemDesc& item : menu.m_items)
    {
        if (item.m_id != id || !item.m_text)
            continue;
        QString text = QString::fromUtf8(item.m_text).section('\t', 0, 0);
        // "&&" is parked as \x01 so that only single mnemonic marks are removed: "R&&D" stays
        // "R&D".
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
        if (text.endsWith(QStringLiteral("...")))
            text.chop(3);
        return text;
    }
    return {};
}
