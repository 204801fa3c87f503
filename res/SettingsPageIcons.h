#pragma once
// The Settings pages' pictures, by their descriptions' ids
// (IDD_SETTINGS_GENERAL...): each category has its own in the tree and the
// banner, the desktop theme's where it has one (Resources.h, ThemedIconDesc).

#include "res/Resources.h"

std::span<const ThemedIconDesc> GetSettingsPageIcons();
// Null for an id without a picture.
QIcon LoadSettingsPageIcon(UINT pageTemplate);
