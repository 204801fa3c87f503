// Icons that say what they do: every button of the toolbars and the
// quick-connect bar and every action of Select New Action shows a picture at
// 16 and 24 pixels, no two buttons of one bar look alike, with our own
// pictures (no icon theme, as offscreen or on a bare machine) and with the
// desktop's theme; and the link pictures of the main link states differ.

#include "checker/LinkInfo.h"
#include "checker/LinkNames.h"
#include "checker/LinkStatus.h"
#include "dialogs/SelectActionDlg.h"
#include "platform/ui/CommandActions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"
#include "shell/MainFrame.h"
#include "shell/QuickConnectBar.h"
#include "shell/ToolbarResources.h"

#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ShownMainFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QPushButton>
#include <QToolBar>

#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kSizes[] = {16, 24};

struct Labelled
{
    std::string m_name;
    QIcon m_icon;
};

QImage Rendered(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
    {
        for (int x = 0; x < image.width(); ++x)
        {
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
        }
    }
    return false;
}

// Each icon has a picture at every size, and no two pictures of the bar
// are the same.
void ExpectDistinctPictures(const std::string& bar, const std::vector<Labelled>& icons)
{
    ASSERT_FALSE(icons.empty()) << bar;
    for (int size : kSizes)
    {
        std::vector<QImage> images;
        for (const Labelled& icon : icons)
        {
            images.push_back(Rendered(icon.m_icon, size));
            EXPECT_FALSE(icon.m_icon.isNull()) << bar << ": " << icon.m_name;
            EXPECT_TRUE(HasInk(images.back())) << bar << ": " << icon.m_name << " at " << size;
        }
        for (size_t i = 0; i < images.size(); ++i)
        {
            for (size_t j = i + 1; j < images.size(); ++j)
            {
                EXPECT_NE(images[i], images[j])
                    << bar << ": " << icons[i].m_name << " and " << icons[j].m_name << " look alike at " << size;
            }
        }
    }
}

// The icon theme of one case: none (our pictures alone) or the desktop's
// (Adwaita, which scripts/install-deps installs), set before the windows
// take their icons and put back afterwards.
class CommandIconsTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_searchPaths = QIcon::themeSearchPaths();
        m_theme = QIcon::themeName();
        QIcon::setThemeSearchPaths(m_searchPaths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QString::fromLatin1(GetParam()));
        UseTemporaryUserFolders(m_env, m_temp);
    }

    void TearDown() override
    {
        QIcon::setThemeName(m_theme);
        QIcon::setThemeSearchPaths(m_searchPaths);
    }

    QStringList m_searchPaths;
    QString m_theme;
    CTempFolder m_temp;
    ScopedEnvironment m_env;
};

TEST_P(CommandIconsTest, TheMainToolbarAndTheQuickConnectButtonsShowDistinctPictures)
{
    CPropertySet settings;
    CMainFrame frame(settings, {});
    ASSERT_TRUE(CreateAndShowMainFrame(frame));
    std::vector<Labelled> toolbar;
    int fromTheme = 0;
    for (QAction* action : frame.GetToolBar()->actions())
    {
        const UINT id = CCommandActions::CommandId(action);
        if (id == 0)
            continue;
        toolbar.push_back({action->toolTip().toStdString(), action->icon()});
        for (const ThemedIconDesc& icon : GetCommandIcons())
        {
            const QString name = QLatin1String(icon.m_themeName ? icon.m_themeName : "");
            if (icon.m_id == id && !name.isEmpty() && QIcon::hasThemeIcon(name) &&
                Rendered(action->icon(), 16) == Rendered(QIcon::fromTheme(name), 16))
                ++fromTheme;
        }
    }
    EXPECT_GE(toolbar.size(), 11u);
    ExpectDistinctPictures("main toolbar", toolbar);
    // With a theme, the commands it has look as the rest of the desktop.
    if (QIcon::themeName().isEmpty())
        EXPECT_EQ(fromTheme, 0);
    else
        EXPECT_GE(fromTheme, 6);

    std::vector<Labelled> quickConnect;
    for (const char* name : {"StartButton", "BrowseButton", "PropertiesButton"})
    {
        auto* button = frame.GetQuickConnectBar()->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        quickConnect.push_back({name, button->icon()});
    }
    ExpectDistinctPictures("quick-connect bar", quickConnect);
}

TEST_P(CommandIconsTest, TheTransferQueueToolbarShowsDistinctPictures)
{
    const ToolbarDesc* toolbar = FindToolbar(IDR_QUEUE_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    const std::vector<QIcon> loaded = LoadToolbarIcons(*toolbar);
    std::vector<Labelled> icons;
    for (UINT id : toolbar->m_buttons)
    {
        if (id != 0 && icons.size() < loaded.size())
            icons.push_back({std::to_string(id), loaded[icons.size()]});
    }
    EXPECT_EQ(icons.size(), 6u);
    ExpectDistinctPictures("queue toolbar", icons);
}

TEST_P(CommandIconsTest, SelectNewActionShowsADistinctPictureForEachAction)
{
    CRecordingModalDriver driver;
    std::vector<Labelled> actions;
    std::vector<Labelled> views;
    driver.SetDialogScript([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CSelectActionDlg&>(shown);
        CListCtrl* list = dialog.GetList();
        ASSERT_NE(list, nullptr);
        const CImageList* large = list->GetImageList(LVSIL_NORMAL);
        const CImageList* small = list->GetImageList(LVSIL_SMALL);
        ASSERT_TRUE(large && small);
        EXPECT_EQ(large->GetIconSize(), QSize(32, 32));
        for (int row = 0; row < list->GetItemCount(); ++row)
        {
            // Action i shows image i + 1; an icon of both list sizes.
            QIcon icon;
            icon.addPixmap(QPixmap::fromImage(small->GetImage(row + 1)));
            icon.addPixmap(QPixmap::fromImage(large->GetImage(row + 1)));
            actions.push_back({list->GetItemText(row, 0), icon});
        }
        for (UINT id : {IDC_ACTION_VIEW_ICONS, IDC_ACTION_VIEW_LIST, IDC_ACTION_VIEW_DETAILS})
        {
            auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
            ASSERT_NE(button, nullptr) << id;
            views.push_back({std::to_string(id), button->icon()});
        }
    });
    CSelectActionDlg dialog(CTaskDialogContext{});
    (void)dialog.DoModal();
    EXPECT_EQ(actions.size(), static_cast<size_t>(kSelectActionCount));
    ExpectDistinctPictures("Select New Action", actions);
    ExpectDistinctPictures("Select New Action views", views);
}

INSTANTIATE_TEST_SUITE_P(Themes, CommandIconsTest, ::testing::Values("", "Adwaita"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] ? info.param : "OwnPictures");
                         });

// A user tells OK, broken, redirected, external, filtered, stopped, waiting
// and being checked apart by the picture alone,
// in both the small and the large link lists.
TEST(LinkPictures, TheMainStatesHaveDistinctPictures)
{
    TestApplication();
    struct State
    {
        const char* m_name;
        int m_type;
        int m_state;
    };
    const State states[] = {
        {"OK", kTypeImage, kStateDownloaded},         {"page OK", kTypeHtml, kStateDownloaded},
        {"information OK", kTypeImage, kStateInfoOnly}, {"broken", kTypeImage, kStateBroken},
        {"redirected", kTypeHtml, kStateRedirected},   {"external", kTypeHtml, kStateIsExternal},
        {"filtered", kTypeHtml, kStateFiltered},
        {"stopped", kTypeHtml, kStateStopped},         {"waiting", kTypeHtml, kStateWaiting},
        {"being checked", kTypeHtml, kStateProcessing},
    };
    for (UINT strip : {IDB_LINKS_SMALL, IDB_LINKS_LARGE})
    {
        CImageList images;
        ASSERT_EQ(images.AddStrip(LoadBitmapResource(strip)), 0);
        ASSERT_EQ(images.GetImageCount(), 28);
        std::vector<Labelled> pictures;
        for (const State& state : states)
        {
            CLinkInfo link;
            link.m_linkType = state.m_type;
            link.m_state = state.m_state;
            link.m_errorDetail = state.m_state == kStateBroken ? 404 : 0;
            link.m_url = "http://example.com/a";
            pictures.push_back({state.m_name, QIcon(QPixmap::fromImage(images.GetImage(LinkTypeIcon(link))))});
        }
        ExpectDistinctPictures("link pictures " + std::to_string(strip), pictures);
    }
}
} // namespace
