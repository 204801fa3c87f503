#pragma once
// The settings a user who never changed one has, for the benchmarks that
// run the crawl engine as the program does: every setting registered and
// loaded as the program does at its start, from an empty registry (so that
// nothing of this machine's own settings counts), with the per-user folders
// below `home`. Only what a comparison needs is changed after: the
// connections, all and per site, and the cache folder.

#include "checker/TaskSettings.h"
#include "foundation/desktop/AppIdentity.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/MemoryRegistryBackend.h"
#include "platform/core/Registry.h"

#include <cstdlib>
#include <memory>
#include <string>

inline CPropertySet& LoadBenchProgramSettings(const std::string& home, const std::string& cacheFolder,
                                              int connections)
{
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    GetRegistry().SetBackend(std::make_unique<CMemoryRegistryBackend>());
    CAppIdentity& identity = GetAppIdentity();
    identity.SetString(CAppIdentity::kCompany, "Quorvat Software");
    identity.SetString(CAppIdentity::kProduct, "Tanglewarden");
    RegisterSettings();
    RegisterTaskKeys();
    LoadSettingsAtStartup();
    CPropertySet& settings = GetSettings();
    settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, connections);
    settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, connections);
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cacheFolder.c_str());
    return settings;
}
