// The General settings page shows where downloads go: the download path
// field spans the page, shows the path's end and the whole path as its
// tooltip.

#include "dialogs/GeneralSettingsPage.h"

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "res/Resources.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace
{
TEST(GeneralSettingsPage, TheDownloadPathFieldSpansThePageAndShowsThePathsEnd)
{
    TestApplication();
    const std::string folder =
        "/home/someone/.local/share/Quorvat Software/Tanglewarden/Downloads/www.example.com/archive/2025";
    CPropertySet source;
    CPropertySet target;
    source.SetString(SETTING_MISC_DOWNLOAD_FOLDER, folder.c_str());
    QWidget host;
    host.resize(700, 500);
    CGeneralSettingsPage page(&source, &target, "General");
    ASSERT_TRUE(page.CreatePage(&host, nullptr, 0));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    auto* edit = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), folder);
    // The row's width less its margins and the Browse button.
    EXPECT_GE(edit->width(), page.width() * 2 / 3) << "the field takes the page's width, not a third of it";
    EXPECT_EQ(edit->cursorPosition(), int(edit->text().size()));
    EXPECT_LE(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), edit->width())
        << "the path's end is in view";
    EXPECT_EQ(edit->toolTip().toStdString(), folder);

    // A path put in later (the Browse button) is shown the same way.
    const QString other = QString::fromStdString(folder + "/and/a/deeper/folder/than/before");
    edit->setText(other);
    EXPECT_EQ(edit->cursorPosition(), int(other.size()));
    EXPECT_EQ(edit->toolTip(), other);
}
} // namespace
