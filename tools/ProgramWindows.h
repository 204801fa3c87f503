#pragma once
// The program's own windows as a user meets them in a first hour, opened in
// a running program and looked at in turn: the screenshot tool writes them,
// the layout test checks them.
//
// The sample: a small site on the loopback site (pages, a picture, a file,
// a missing page, a form and a page that never answers until the site lets
// it go) and a project that checks it three deep. UI thread only.

#include "tools/WindowCatalog.h"

#include <map>
#include <string>

class CLoopbackSite;
class CTanglewardenApp;

// The pages the loopback site serves for the sample.
std::map<std::string, std::string> SampleWebPages();

// Writes the project that checks site, and the start page as a local file
// (home/site/index.html, for the editor); the project's path, empty when it
// cannot be written.
std::string MakeSampleProject(const std::string& home, const CLoopbackSite& site);

// With app started on that project (InitInstance), looks at the task window
// while it checks ("task-window-checking": it waits on the page that never
// answers) and after ("task-window", and the main window around it,
// "main-window"), the form of the start page ("form"),
// the start page in an editor ("editor"), the transfer queue with a file
// downloaded, one asked for its information only, one missing and one
// under way ("transfers"), the log of the download ("log") and the check's
// report in its window ("report-window"). Child windows are looked at as
// their windows with their title bars. The number of windows that could
// not be shown, each named on stderr.
int LookAtProgramWindows(CTanglewardenApp& app, CLoopbackSite& site, const std::string& home,
                         const WindowLook& look);
