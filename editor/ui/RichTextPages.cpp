#include "RichTextPages.h"

#include "platform/core/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace
{
QToolButton* BarButton(const char* text, const char* tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromUtf8(tip));
    button->setAutoRaise(true);
    // The keys stay with the page; the bar is for the mouse.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
// A style sheet in an HTML comment ("<!-- ... -->", as old browsers
// needed, and as a report writes it) Qt's rich text would not read at all:
// the page is shown without those markers inside its style elements.
QString ShownHtml(std::string html)
{
    for (size_t style = FindNoCase(html, "<style"); style != std::string::npos;
         style = FindNoCase(html, "<style", style + 1))
    {
        const size_t end = FindNoCase(html, "</style", style);
        if (end == std::string::npos)
            break;
        std::string sheet = html.substr(style, end - style);
        for (const char* marker : {"<!--", "-->"})
        {
            for (size_t at = sheet.find(marker); at != std::string::npos; at = sheet.find(marker, at))
                sheet.erase(at, std::char_traits<char>::length(marker));
        }
        html.replace(style, end - style, sheet);
    }
    return QString::fromStdString(html);
}
} // namespace

CRichTextPages::CRichTextPages(QWidget* parent) : QWidget(parent)
{
    m_bar = new QWidget(this);
    m_bar->setObjectName("part bar");
    m_first = BarButton("First", "The first part", m_bar);
    m_previous = BarButton("Previous", "The part before (Ctrl+Page Up)", m_bar);
    m_where = new QSpinBox(m_bar);
    m_where->setObjectName("part");
    m_where->setPrefix(QStringLiteral("Page "));
    // A part is shown once its number is typed, not at each digit.
    m_where->setKeyboardTracking(false);
    m_next = BarButton("Next", "The part after (Ctrl+Page Down)", m_bar);
    m_last = BarButton("Last", "The last part", m_bar);
    auto* why = new QLabel(QStringLiteral("A long report is shown a part at a time."), m_bar);
    why->setEnabled(false);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_where);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(why);
    bar->addStretch();
    m_bar->hide();

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("rich text view");
    // A report's addresses are text to read here; following one would
    // replace the report.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CRichTextPages::FollowAnchor);
    setFocusProxy(m_browser);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_browser);

    connect(m_first, &QToolButton::clicked, this, [this] { ShowPart(0); });
    connect(m_previous, &QToolButton::clicked, this, [this] { ShowPart(m_part - 1, true); });
    connect(m_next, &QToolButton::clicked, this, [this] { ShowPart(m_part + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { ShowPart(GetPartCount() - 1); });
    connect(m_where, &QSpinBox::valueChanged, this, [this](int number) { ShowPart(number - 1); });
    const auto key = [this](QKeyCombination keys, auto step) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, step);
    };
    key(Qt::CTRL | Qt::Key_PageDown, [this] { ShowPart(m_part + 1); });
    key(Qt::CTRL | Qt::Key_PageUp, [this] { ShowPart(m_part - 1, true); });
}

void CRichTextPages::SetHtml(std::string html, size_t partBytes)
{
    m_parts.Split(std::move(html), partBytes);
    m_part = -1;
    ShowPart(0);
}

void CRichTextPages::Clear()
{
    m_parts.Clear();
    m_part = 0;
    m_browser->clear();
    UpdateBar();
}

void CRichTextPages::ShowPart(int index, bool atEnd)
{
    if (GetPartCount() == 0)
        return;
    index = std::clamp(index, 0, GetPartCount() - 1);
    if (index != m_part)
    {
        m_part = index;
        m_browser->setHtml(ShownHtml(m_parts.GetPart(static_cast<size_t>(index))));
        UpdateBar();
    }
    m_browser->moveCursor(atEnd ? QTextCursor::End : QTextCursor::Start);
    QScrollBar* bar = m_browser->verticalScrollBar();
    bar->setValue(atEnd ? bar->maximum() : 0);
}

void CRichTextPages::FollowAnchor(const QUrl& link)
{
    if (!link.isRelative() || !link.path().isEmpty() || !link.hasFragment() || link.fragment().isEmpty())
        return;
    const std::string name = link.fragment().toStdString();
    for (const char* attribute : {"name=\"", "id=\""})
    {
        const size_t at = m_parts.GetText().find(attribute + name + "\"");
        if (at == std::string::npos)
            continue;
        ShowPart(static_cast<int>(m_parts.PartOf(at)));
        m_browser->scrollToAnchor(QString::fromStdString(name));
        return;
    }
}

std::string CRichTextPages::GetPartText() const
{
    if (GetPartCount() < 2)
        return {};
    return Format("Page %d of %d", m_part + 1, GetPartCount());
}

void CRichTextPages::UpdateBar()
{
    const bool parts = GetPartCount() > 1;
    m_bar->setVisible(parts);
    {
        const QSignalBlocker quiet(m_where);
        m_where->setRange(1, std::max(1, GetPartCount()));
        m_where->setSuffix(QString::fromStdString(Format(" of %d", GetPartCount())));
        m_where->setValue(m_part + 1);
    }
    m_first->setEnabled(parts && m_part > 0);
    m_previous->setEnabled(parts && m_part > 0);
    m_next->setEnabled(parts && m_part + 1 < GetPartCount());
    m_last->setEnabled(parts && m_part + 1 < GetPartCount());
}
