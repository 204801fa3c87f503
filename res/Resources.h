#pragma once
// The program's resources as C++ tables (menus, accelerators, toolbars,
// strings, dialog descriptions) and its images in a Qt resource file. Ids
// are in ResourceIds.h; the table shapes in platform/ui/ResourceTypes.h.

#include "res/ResourceIds.h"

#include "platform/ui/ResourceTypes.h"

#include <QIcon>
#include <QImage>

#include <span>
#include <string>

std::span<const StringDesc> GetStringTable();
// The string's text; null for an id without one.
const char* LoadResourceString(UINT id);
// The one-line prompt of a command: its string (keyed by the command id) up
// to the first line end, where a short tooltip text may follow; empty when
// the command has none.
std::string CommandPrompt(UINT id);
// Strings that other resources name (document strings of the window kinds,
// frame titles), which must therefore exist.
std::span<const UINT> GetReferencedStrings();

struct CommandName
{
    UINT m_id = 0;
    const char* m_name = nullptr;
};
// Every command id the menus, keys and toolbars may name.
std::span<const CommandName> GetCommands();

std::span<const MenuDesc> GetMenus();
const MenuDesc* FindMenu(UINT id);

std::span<const AcceleratorTableDesc> GetAcceleratorTables();
const AcceleratorTableDesc* FindAcceleratorTable(UINT id);

std::span<const ToolbarDesc> GetToolbars();
const ToolbarDesc* FindToolbar(UINT id);

std::span<const DialogDesc> GetDialogs();
const DialogDesc* FindDialog(UINT id);

// A bitmap or icon of the resource file: its id, its path there, and for
// strips the cell width and the number of cells.
struct ImageDesc
{
    UINT m_id = 0;
    const char* m_path = nullptr;
    int m_cellWidth = 0;
    int m_cells = 1;
};
std::span<const ImageDesc> GetBitmaps();
std::span<const ImageDesc> GetIcons();
// The image; null when the id has none or it cannot be read.
QImage LoadBitmapResource(UINT id);
QImage LoadIconResource(UINT id);

// An icon that depicts a command or a task action. Where the freedesktop icon
// naming has the action (m_themeName), the desktop's icon theme gives the
// picture, so the program looks like the rest of the desktop; otherwise, and
// whenever the theme lacks the name (a bare machine, the offscreen
// platform), our own picture m_picture, drawn at 16, 24 and 32 pixels by
// res/images/draw_images.py.
struct ThemedIconDesc
{
    UINT m_id = 0;
    const char* m_themeName = nullptr;
    const char* m_picture = nullptr;
};
// The toolbars' and the quick-connect bar's commands, by command id.
std::span<const ThemedIconDesc> GetCommandIcons();
// The task actions, by their icon ids IDI_ACTION0 to IDI_ACTION5.
std::span<const ThemedIconDesc> GetActionIcons();
QIcon LoadThemedIcon(const ThemedIconDesc& icon);
// Our own picture alone, at every size it is drawn in.
QIcon LoadPictureIcon(const char* picture);
// Null for an id without an icon.
QIcon LoadCommandIcon(UINT command);
QIcon LoadActionIcon(UINT iconId);
