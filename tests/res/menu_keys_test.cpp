// No key of the main window is claimed twice: within each menu every item's
// underlined letter differs, and across the main window (its accelerators,
// those of the active child, the menu bar's letters and the quick-connect
// bar's letters, all live at once) one key means one thing. A key claimed
// twice picks neither.

#include "res/Resources.h"

#include "tests/support/Mnemonic.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QKeySequence>
#include <QString>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// The underlined letter of a text, upper case; 0 for none.
QChar Mnemonic(const char* text)
{
    return MnemonicOf(QString::fromUtf8(text ? text : ""));
}

// The items of every popup (and of the bar, level 0) of a menu table: for
// each, the texts of the rows directly in it.
void CollectMenus(std::span<const MenuItemDesc> items, size_t& index, int level, const std::string& name,
                  std::map<std::string, std::vector<const char*>>& menus)
{
    std::vector<const char*>& own = menus[name];
    while (index < items.size() && items[index].m_level >= level)
    {
        const MenuItemDesc& item = items[index++];
        if (item.m_text)
            own.push_back(item.m_text);
        if (item.m_id == 0 && item.m_text)
            CollectMenus(items, index, item.m_level + 1, name + " > " + item.m_text, menus);
    }
}

std::map<std::string, std::vector<const char*>> MenusOf(const MenuDesc& menu)
{
    std::map<std::string, std::vector<const char*>> menus;
    size_t index = 0;
    CollectMenus(menu.m_items, index, 0, std::to_string(menu.m_id), menus);
    return menus;
}

// What claims each key of a window: "command N" or "menu bar &File" and the
// like; a key whose claimants differ is a clash.
using KeyClaims = std::map<QString, std::vector<std::string>>;

void Claim(KeyClaims& claims, const QKeySequence& key, const std::string& who)
{
    std::vector<std::string>& owners = claims[key.toString(QKeySequence::PortableText)];
    if (std::find(owners.begin(), owners.end(), who) == owners.end())
        owners.push_back(who);
}

void ClaimAccelerators(KeyClaims& claims, UINT tableId)
{
    const AcceleratorTableDesc* table = FindAcceleratorTable(tableId);
    ASSERT_NE(table, nullptr) << tableId;
    for (const AcceleratorDesc& key : table->m_keys)
        Claim(claims, QKeySequence(QString::fromUtf8(key.m_keys)), "command " + std::to_string(key.m_id));
}

void ClaimLetter(KeyClaims& claims, const char* text, const std::string& where)
{
    const QChar letter = Mnemonic(text);
    if (!letter.isNull())
        Claim(claims, QKeySequence(QStringLiteral("Alt+") + letter), where + " \"" + text + "\"");
}

std::string Describe(const std::vector<std::string>& owners)
{
    std::string text;
    for (const std::string& owner : owners)
        text += (text.empty() ? "" : ", ") + owner;
    return text;
}
} // namespace

TEST(MenuKeys, EveryMenuUnderlinesEachLetterOnce)
{
    int walked = 0;
    for (const MenuDesc& menu : GetMenus())
    {
        for (const auto& [name, texts] : MenusOf(menu))
        {
            std::map<QChar, const char*> seen;
            for (const char* text : texts)
            {
                ++walked;
                const QChar letter = Mnemonic(text);
                if (letter.isNull())
                    continue;
                const auto [at, added] = seen.emplace(letter, text);
                EXPECT_TRUE(added) << "menu " << name << ": \"" << at->second << "\" and \"" << text
                                   << "\" both underline " << QString(letter).toStdString();
            }
        }
    }
    EXPECT_GT(walked, 100);
}

TEST(MenuKeys, EveryKeyOfTheMainWindowMeansOneThing)
{
    const DialogDesc* quickConnect = FindDialog(IDD_QUICK_CONNECT);
    ASSERT_NE(quickConnect, nullptr);
    // The main window's own menu, and each child window's menu and keys
    // while that child is the active one.
    for (const UINT frame : {IDR_MAINFRAME, IDR_TASK, IDR_QUEUE, IDR_LOG, IDR_REPORT, IDR_EDIT})
    {
        SCOPED_TRACE(frame);
        KeyClaims claims;
        ClaimAccelerators(claims, IDR_MAINFRAME);
        if (frame != IDR_MAINFRAME)
            ClaimAccelerators(claims, frame);
        const MenuDesc* menu = FindMenu(frame);
        ASSERT_NE(menu, nullptr);
        for (const MenuItemDesc& item : menu->m_items)
        {
            if (item.m_level == 0)
                ClaimLetter(claims, item.m_text, "menu bar");
        }
        for (const ControlDesc& control : quickConnect->m_controls)
            ClaimLetter(claims, control.m_text, "quick-connect bar");
        for (const auto& [key, owners] : claims)
            EXPECT_EQ(owners.size(), 1u) << key.toStdString() << " is claimed by " << Describe(owners);
    }
}
