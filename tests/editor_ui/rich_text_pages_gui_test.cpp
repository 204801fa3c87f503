// A long HTML text shown rendered a part at a time: the bar says which part
// and why, its buttons and keys move between the parts, each part is styled
// by the text's head (its style sheet in a comment, as a report writes it),
// no line is lost or shown twice at the cuts, and a link to the top leads
// there from any part.

#include "editor/ui/RichTextPages.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <string>

namespace
{
constexpr int kLines = 400;
constexpr size_t kPartBytes = 4000;

std::string Report()
{
    std::string html = "<html>\r\n<head>\r\n<style type=\"text/css\">\r\n<!--\r\n.xbroken { color:#FF0000; }\r\n"
                       "-->\r\n</style>\r\n</head>\r\n<body>\r\n<a name=\"doc_top\"></a>\r\n<h1>Report</h1>\r\n";
    for (int i = 0; i < kLines; ++i)
        html += "<span class=\"xbroken\">Link " + std::to_string(i) + " (broken)</span><br>\r\n";
    return html + "<a href=\"#doc_top\">Back to the Top</a>\r\n</body>\r\n</html>\r\n";
}

QToolButton* Button(const CRichTextPages& pages, const char* text)
{
    for (QToolButton* button : pages.GetPartBar()->findChildren<QToolButton*>())
    {
        if (button->text() == QString::fromUtf8(text))
            return button;
    }
    return nullptr;
}

class RichTextPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_pages = std::make_unique<CRichTextPages>();
        m_pages->resize(640, 400);
        m_pages->show();
        QCoreApplication::processEvents();
    }

    std::string Shown() const { return m_pages->GetBrowser()->toPlainText().toStdString(); }
    // The colour of the first "Link" of the part shown.
    QColor LinkColor() const
    {
        const QTextCursor found = m_pages->GetBrowser()->document()->find(QStringLiteral("Link"));
        return found.isNull() ? QColor() : found.charFormat().foreground().color();
    }

    std::unique_ptr<CRichTextPages> m_pages;
};
} // namespace

TEST_F(RichTextPagesTest, ALongTextIsShownAPartAtATimeAndEveryLineOnce)
{
    m_pages->SetHtml(Report(), kPartBytes);
    const int count = m_pages->GetPartCount();
    ASSERT_GT(count, 3);
    EXPECT_TRUE(m_pages->GetPartBar()->isVisible());
    EXPECT_EQ(m_pages->GetPartText(), "Page 1 of " + std::to_string(count));
    bool said = false;
    for (QLabel* label : m_pages->GetPartBar()->findChildren<QLabel*>())
        said = said || label->text().contains(QStringLiteral("shown a part at a time"));
    EXPECT_TRUE(said) << "the bar says why the text is in parts";
    QToolButton* next = Button(*m_pages, "Next");
    QToolButton* previous = Button(*m_pages, "Previous");
    ASSERT_TRUE(next && previous && Button(*m_pages, "First") && Button(*m_pages, "Last"));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_EQ(Shown().rfind("Report", 0), 0u) << Shown().substr(0, 100);

    // Clicked through to the end: each line in one part only, in order, and
    // every part in the style of the head.
    int expected = 0;
    for (int part = 0; part < count; ++part)
    {
        SCOPED_TRACE(part);
        EXPECT_EQ(m_pages->GetPart(), part);
        EXPECT_EQ(m_pages->GetBrowser()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(LinkColor(), QColor(0xFF, 0, 0));
        const std::string shown = Shown();
        size_t at = 0;
        for (size_t found; (found = shown.find("Link ", at)) != std::string::npos; at = found + 5)
        {
            const int number = std::stoi(shown.substr(found + 5));
            ASSERT_EQ(number, expected) << shown;
            ++expected;
        }
        if (part + 1 < count)
        {
            ASSERT_TRUE(next->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
        }
    }
    EXPECT_EQ(expected, kLines);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(Button(*m_pages, "Last")->isEnabled());
    EXPECT_EQ(m_pages->GetPartText(), "Page " + std::to_string(count) + " of " + std::to_string(count));

    // Back a part with the keys: the part before, from its end, as one
    // reads back; on with the keys, from the top.
    m_pages->setFocus();
    QTest::keyClick(m_pages->GetBrowser(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(m_pages->GetPart(), count - 2);
    QScrollBar* scroll = m_pages->GetBrowser()->verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0) << "a part longer than the window";
    EXPECT_EQ(scroll->value(), scroll->maximum());
    QTest::keyClick(m_pages->GetBrowser(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(m_pages->GetPart(), count - 1);
    EXPECT_EQ(scroll->value(), 0);
    QTest::mouseClick(Button(*m_pages, "First"), Qt::LeftButton);
    EXPECT_EQ(m_pages->GetPart(), 0);

    // A part's number typed into the bar.
    auto* where = m_pages->GetPartBar()->findChild<QSpinBox*>();
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->text().toStdString(), "Page 1 of " + std::to_string(count));
    where->setFocus();
    where->selectAll();
    QTest::keyClicks(where, "3");
    EXPECT_EQ(m_pages->GetPart(), 0) << "not before the number is whole";
    QTest::keyClick(where, Qt::Key_Return);
    EXPECT_EQ(m_pages->GetPart(), 2);
    EXPECT_EQ(m_pages->GetPartText(), "Page 3 of " + std::to_string(count));

    // "Back to the Top" at the end of the last part leads to the first; an
    // address is text to read.
    m_pages->ShowPart(count - 1);
    emit m_pages->GetBrowser()->anchorClicked(QUrl(QStringLiteral("http://a.example/")));
    EXPECT_EQ(m_pages->GetPart(), count - 1);
    EXPECT_NE(Shown().find("Back to the Top"), std::string::npos);
    emit m_pages->GetBrowser()->anchorClicked(QUrl(QStringLiteral("#doc_top")));
    EXPECT_EQ(m_pages->GetPart(), 0);
    EXPECT_LT(scroll->value(), scroll->pageStep()) << "at the top";
}

TEST_F(RichTextPagesTest, AShortTextIsShownWholeWithoutTheBar)
{
    m_pages->SetHtml(Report(), kPartBytes);
    ASSERT_GT(m_pages->GetPartCount(), 1);
    m_pages->ShowPart(2);
    // A short text after a long one: whole, the bar gone.
    m_pages->SetHtml("<html><body><p>Check finished</p></body></html>", kPartBytes);
    EXPECT_EQ(m_pages->GetPartCount(), 1);
    EXPECT_EQ(m_pages->GetPart(), 0);
    EXPECT_FALSE(m_pages->GetPartBar()->isVisible());
    EXPECT_EQ(m_pages->GetPartText(), "");
    EXPECT_EQ(Shown(), "Check finished");
    m_pages->Clear();
    EXPECT_EQ(m_pages->GetPartCount(), 0);
    EXPECT_EQ(Shown(), "");
}
