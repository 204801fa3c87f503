#pragma once
// Every dialog of the program, opened as the program opens it (through its
// own class and the modal driver) over services the caller builds, and
// shown in each of its states (the Settings dialog once per page, the
// wizard once per step). The layout test checks each look, the screenshot
// tool writes each to a file.
//
// Opening installs a recording modal driver (RecordingModalDriver.h) for
// the run, so nothing waits for a user. UI thread only.

#include "res/Resources.h"

#include <functional>
#include <string>
#include <vector>

class CCookieStore;
class CPasswordStore;
class CPromptRequestQueue;
class CPropertySet;
class QWidget;

struct CCatalogServices
{
    CPropertySet* m_settings = nullptr;
    CPasswordStore* m_passwords = nullptr;
    CCookieStore* m_cookies = nullptr;
    CPromptRequestQueue* m_prompts = nullptr;
    std::string m_cacheFolder;
};

// One look at a window: a name fit for a file name ("settings-proxy") and
// the window, shown, at the size it opened with.
using WindowLook = std::function<void(const std::string& name, QWidget& window)>;

struct CCatalogEntry
{
    std::string m_name;
    // The descriptions (res/) this entry shows; none for a window built by
    // hand.
    std::vector<UINT> m_templates;
    std::function<void(const CCatalogServices&, const WindowLook&)> m_open;
};

const std::vector<CCatalogEntry>& DialogCatalog();

// A description no entry shows, opened as a plain dialog built from it, so
// that a new description is looked at before it has its own entry.
void OpenDescribedDialog(const DialogDesc& description, const WindowLook& look);
