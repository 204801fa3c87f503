#include "checker/ui/FormWnd.h"

#include "checker/ui/FormControls.h"

#include "widgets/ScrollBarInfo.h"
#include "widgets/SysColor.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace
{
// An arrow click or a wheel notch's line moves the page by a row of the
// form; a page click by what the window shows less one row, which stays in
// view for the eye to follow.
constexpr int kLineStep = CFormData::kLineHeight;
// The button bar's margin above and below its row.
constexpr int kButtonBarMargin = 6;

int PageStep(const QScrollBar* bar)
{
    return std::max(bar->pageStep() - kLineStep, kLineStep);
}

// The scroll position that shows [start, end) in a window of extent pixels
// scrolled to position, moving as little as it can; of a span longer than
// the window, as much as fits from its start.
int Reveal(int position, int extent, int start, int end)
{
    end = std::min(end, start + extent);
    if (start < position)
        return start;
    if (end > position + extent)
        return end - extent;
    return position;
}

bool IsPageButton(const CFormItem& item)
{
    return item.m_type == CFormItem::kButton &&
           (item.m_typeName == "_UPDATE_" || item.m_typeName == "_RESET_" || item.m_typeName == "_SUBMIT_");
}
}

CFormWnd::CFormWnd(QWidget* parent)
    : QWidget(parent),
      m_viewport(new QWidget(this)),
      m_page(new QWidget(m_viewport)),
      m_vertical(new QScrollBar(Qt::Vertical, this)),
      m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_buttonBar(new QWidget(this))
{
    m_buttonBar->hide();
    m_vertical->setFocusPolicy(Qt::NoFocus);
    m_horizontal->setFocusPolicy(Qt::NoFocus);
    // The thumb's final position and the end of a scroll are ignored; the
    // moves while tracking already placed the page.
    for (QScrollBar* bar : {m_vertical, m_horizontal})
    {
        // The wheel moves the bar by its single step.
        bar->setSingleStep(kLineStep);
        connect(bar, &QScrollBar::actionTriggered, this,
                [bar](int action) { SteerScrollAction(bar, action, kLineStep, PageStep(bar), true); });
        connect(bar, &QScrollBar::valueChanged, this, [this] { OnScrolled(); });
    }
    // Whatever moves the focus to a field, Tab, a click or the program, the
    // field comes into view; but focus coming back with the window (from no
    // widget) leaves the page where the user scrolled it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && now && m_page->isAncestorOf(now))
            ScrollIntoView(now);
    });
    LayOut();
}

CFormWnd::~CFormWnd()
{
    m_form.Clear();
}

void CFormWnd::OnFormChanged()
{
    CreateControls(m_form, m_page, [this](int controlId, int code) { OnCommand(controlId, code); });
    m_buttonRowTop = PinPageButtons();
    UpdateScrollBars();
}

int CFormWnd::PinPageButtons()
{
    int rowTop = -1;
    m_buttonRowHeight = 0;
    for (int i = 0; i < m_form.GetItemCount(); ++i)
    {
        const CFormItem& item = *m_form.GetItem(i);
        QWidget* widget = GetControlWidget(item);
        if (!widget || !IsPageButton(item))
            continue;
        if (rowTop < 0)
            rowTop = item.m_rect.top;
        m_buttonRowHeight = std::max(m_buttonRowHeight, item.m_rect.bottom - item.m_rect.top);
        widget->setParent(m_buttonBar);
        widget->move(item.m_rect.left, kButtonBarMargin);
        widget->show();
    }
    return rowTop;
}

int CFormWnd::ContentHeight() const
{
    // Without the button row and the gap above it, which the bar now holds.
    return m_buttonRowTop >= 0 ? m_buttonRowTop : m_form.GetNextTop();
}

int CFormWnd::WantedHeight() const
{
    if (m_form.GetItemCount() == 0)
        return 0;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int barHeight = m_buttonRowTop >= 0 ? m_buttonRowHeight + 2 * kButtonBarMargin : 0;
    return ContentHeight() + m_form.GetLeftOrigin() + extent + barHeight;
}

void CFormWnd::DestroyControls()
{
    m_form.DestroyControls();
    m_buttonRowTop = -1;
    UpdateScrollBars();
}

bool CFormWnd::MoveFocus(bool backwards)
{
    return ::MoveFocus(m_form, backwards);
}

void CFormWnd::LayOut()
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int barHeight = m_buttonRowTop >= 0 ? m_buttonRowHeight + 2 * kButtonBarMargin : 0;
    const int clientWidth = std::max(width() - extent, 0);
    const int clientHeight = std::max(height() - extent - barHeight, 0);
    m_vertical->setGeometry(clientWidth, 0, extent, clientHeight);
    m_horizontal->setGeometry(0, clientHeight, clientWidth, extent);
    m_viewport->setGeometry(0, 0, clientWidth, clientHeight);
    m_buttonBar->setGeometry(0, clientHeight + extent, width(), barHeight);
    m_buttonBar->setVisible(barHeight > 0);
}

void CFormWnd::UpdateScrollBars()
{
    LayOut();
    const QSize client = m_viewport->size();
    SetScrollBarInfo(m_vertical, std::max(ContentHeight(), 0), client.height(), m_form.m_scrollY);
    SetScrollBarInfo(m_horizontal, std::max(m_form.GetWidestWidth(), 0), client.width(), m_form.m_scrollX);
    OnScrolled();
}

void CFormWnd::OnScrolled()
{
    m_form.m_scrollX = m_horizontal->value();
    m_form.m_scrollY = m_vertical->value();
    const QSize client = m_viewport->size();
    // The page holds every control at its form coordinates and moves as one.
    const int pageWidth = std::max(m_form.GetWidestWidth() + 2 * m_form.GetLeftOrigin(), client.width());
    const int pageHeight = std::max(ContentHeight() + m_form.GetLeftOrigin(), client.height());
    m_page->setGeometry(-m_form.m_scrollX, -m_form.m_scrollY, pageWidth + m_form.m_scrollX,
                        pageHeight + m_form.m_scrollY);
}

void CFormWnd::ScrollIntoView(QWidget* control)
{
    const QRect shown(control->mapTo(m_page, QPoint()), control->size());
    const QSize client = m_viewport->size();
    m_horizontal->setValue(Reveal(m_horizontal->value(), client.width(), shown.left(), shown.right() + 1));
    // The element above a field that takes no Tab (its tag line or label)
    // says what the field is: shown with it when both fit.
    int top = shown.top();
    if (const CFormItem* item = FindItemByWindow(m_form, control); item && item->m_index > 0)
    {
        QWidget* above = GetControlWidget(*m_form.GetItem(item->m_index - 1));
        if (above && above->parentWidget() == m_page && !(above->focusPolicy() & Qt::TabFocus) &&
            shown.bottom() + 1 - above->y() <= client.height())
            top = std::min(top, above->y());
    }
    m_vertical->setValue(Reveal(m_vertical->value(), client.height(), top, shown.bottom() + 1));
}

void CFormWnd::OnCommand(int controlId, int code)
{
    if (CFormItem* item = m_form.FindItemById(controlId))
        OnFormCommand(*item, code);
}

void CFormWnd::OnFormCommand(CFormItem&, int)
{
}

void CFormWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), GetSysColor(kColorBtnFace, palette()));
}

void CFormWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateScrollBars();
}

void CFormWnd::wheelEvent(QWheelEvent* event)
{
    // The wheel over the form, or over a control that leaves it alone (a
    // line edit, a list at its end), scrolls the form; a sideways turn
    // scrolls it sideways.
    QApplication::sendEvent(event->angleDelta().y() != 0 ? m_vertical : m_horizontal, event);
    // At either end the turn stops here: the view behind the form would
    // scroll its hidden text.
    event->accept();
}

bool CFormWnd::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab from a control land here; at either end the focus
    // stays put rather than leaving the form.
    MoveFocus(!next);
    return true;
}
