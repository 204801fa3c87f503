// The help the build writes from the README: its contents page, and the
// page each window's F1 opens, found under the names the program asks for.

#include "foundation/files/FileSystem.h"
#include "res/ResourceIds.h"
#include "shell/HelpFile.h"

#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <string>

TEST(HelpPages, EachWindowOpensThePageAboutItInTheBuiltHelp)
{
    const std::string contents = TW_BUILT_HELP;
    ASSERT_TRUE(FileExists(contents));
    EXPECT_NE(ReadWhole(contents).find("<h2>First steps</h2>"), std::string::npos);
    const struct
    {
        unsigned m_context;
        const char* m_heading;
    } cases[] = {
        {kWindowHelpContext + 0, "<h1>Main window</h1>"},
        {kWindowHelpContext + 1, "<h1>Transfer Queue window</h1>"},
        {kWindowHelpContext + 2, "<h1>Transfer Queue window</h1>"},
        {kWindowHelpContext + 3, "<h1>Reports</h1>"},
        {kWindowHelpContext + 4, "<h1>Task window</h1>"},
        {kWindowHelpContext + 5, "<h1>Editor window</h1>"},
        {IDD_SELECT_ACTION, "<h1>Select New Action and the task wizard</h1>"},
        {IDD_NEW_TASK, "<h1>New Task dialog</h1>"},
        {IDD_FAVORITES, "<h1>Favorite Sites</h1>"},
        {IDD_REPORT_OPTIONS, "<h1>Reports</h1>"},
        {IDD_SETTINGS, "<h1>Main window</h1>"},
    };
    for (const auto& c : cases)
    {
        const std::string page = HelpPagePath(contents, c.m_context);
        ASSERT_NE(page, contents) << c.m_heading;
        EXPECT_NE(ReadWhole(page).find(c.m_heading), std::string::npos) << page;
    }
}
