/*
 * Builds the process-wide settings and the key table that names each setting, its id and its
 * default, from the settings definitions. The first call for the key table registers every
 * definition not of application origin. RegisterSettings then adds the application ones, whose
 * default text may be a literal, a data-folder path or the user-agent text; these are computed
 * when it is called. The getters read values and default texts by id.
 */
#include "foundation/stores/Settings.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/properties/PropValue.h"
#include "foundation/properties/PropertyKeyTable.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingsTable.h"
#include "platform/core/Text.h"

namespace
{
// textDefault comes apart from the definition so that RegisterSettings can pass a default it
// computed. Int settings always pass true as the last flag.
void AddDefinition(CPropertyKeyTable& table, const SettingDefinition& definition, const char* textDefault)
{
    if (definition.m_kind == SettingKind::Int)
        table.Add(definition.m_name, definition.m_id, PropertyValue::InitInt(definition.m_intDefault), true);
    else
        table.Add(definition.m_name, definition.m_id, PropertyValue::InitString(textDefault),
                  definition.m_keepEmpty);
}
} // namespace

CPropertySet& GetSettings()
{
    static CPropertySet settings(true);
    return settings;
}

CPropertyKeyTable& GetSettingsKeys()
{
    // The lambda runs only on the first call, so the non-application definitions are registered
    // once per process. Every later call returns the same table.
    static CPropertyKeyTable& table = []() -> CPropertyKeyTable&
    {
        static CPropertyKeyTable keys;
        RegisterDefaultSettingKeys(keys);
        return keys;
    }();
    return table;
}

void RegisterIntSetting(const char* name, int id, int defaultValue)
{
    // A null name is registered as the empty text.
    GetSettingsKeys().Add(name ? name : "", id, PropertyValue::InitInt(defaultValue), true);
}

void RegisterStringSetting(const char* name, int id, const char* defaultValue, bool keepEmpty)
{
    GetSettingsKeys().Add(name ? name : "", id, PropertyValue::InitString(defaultValue), keepEmpty);
}

void RegisterDefaultSettingKeys(CPropertyKeyTable& table)
{
    for (const SettingDefinition& definition : GetSettingDefinitions())
    {
        if (definition.m_origin != SettingOrigin::Application)
            AddDefinition(table, definition, definition.m_textDefault);
    }
}

void RegisterSettings()
{
    CAppIdentity& identity = GetAppIdentity();
    // The text is product, version and web site in the form "P V (W)", e.g. "P 1.0 (W)".
    const std::string userAgent = Format("%s %s (%s)", identity.GetString(CAppIdentity::kProduct).c_str(),
                                         identity.GetString(CAppIdentity::kVersion).c_str(),
                                         identity.GetString(CAppIdentity::kWebSite).c_str());

    CPropertyKeyTable& table = GetSettingsKeys();
    for (const SettingDefinition& definition : GetSettingDefinitions())
    {
        if (definition.m_origin != SettingOrigin::Application)
            continue;
        switch (definition.m_defaultSource)
        {
        case SettingDefaultSource::Literal:
            AddDefinition(table, definition, definition.m_textDefault);
            break;
        case SettingDefaultSource::DataSubfolder:
            AddDefinition(table, definition, identity.GetDataFolderPath(definition.m_textDefault).c_str());
            break;
        case SettingDefaultSource::UserAgent:
            AddDefinition(table, definition, userAgent.c_str());
            break;
        }
    }
}

int ClampIntSetting(IPropertySet& set, int id, int min, int max)
{
    int value = 0;
    set.GetInt(id, value);
    // A value that is not an int, or is below min, becomes min; one above max becomes max.
    if (set.GetKind(id) != CPropValue::kindInt || value < min)
        set.SetInt(id, min);
    else if (value > max)
        set.SetInt(id, max);
    // This is the value read before clamping: with range 1..10 and 15 stored, it stores 10 and
    // returns 15.
    return value;
}

const char* GetAppConstant(int index)
{
    switch (index)
    {
    case 0:
        return "Tanglewarden.chm";
    case 3:
        return "_Tanglewarden_app_mname_";
    default:
        return nullptr;
    }
}

std::string GetSettingString(int id)
{
    return GetSettings().GetStringValue(id);
}

std::string GetSettingDefaultText(int id)
{
    const CPropertyKeyTable& table = GetSettingsKeys();
    // This is a linear scan in which the first entry with the id wins. No match gives the empty
    // text.
    for (int index = 0; index < table.GetCount(); ++index)
    {
        const CPropertyKey key = table.GetEntry(index);
        if (key.m_id == id)
            return key.m_defaultValue.GetAsString();
    }
    return {};
}
