#include "widgets/WindowPlacement.h"

#include "foundation/properties/PropertySet.h"
#include "platform/core/Text.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace
{
// Reads up to count integers separated by ':' the way a "%d:%d:..." scan
// does: blanks before a number are skipped, a sign is allowed, and reading
// stops at the first field that is not a number or not preceded by ':'.
// Overflow is clamped instead of undefined.
int ReadColonNumbers(std::string_view text, int* values, int count)
{
    size_t pos = 0;
    int read = 0;
    while (read < count)
    {
        if (read > 0)
        {
            if (pos >= text.size() || text[pos] != ':')
                break;
            ++pos;
        }
        while (pos < text.size() && IsAsciiSpace(text[pos]))
            ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            negative = text[pos++] == '-';
        if (pos >= text.size() || !IsAsciiDigit(text[pos]))
            break;
        int64_t value = 0;
        while (pos < text.size() && IsAsciiDigit(text[pos]))
        {
            value = std::min<int64_t>(value * 10 + (text[pos] - '0'), int64_t(INT_MAX) + 1);
            ++pos;
        }
        value = negative ? -value : value;
        values[read++] = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
    }
    return read;
}

// One axis of ParsePlacement: origin and extent put on a screen of that
// extent.
void FitAxis(int& origin, int& extent, int screen)
{
    if (extent <= 0)
        extent = static_cast<int>(int64_t(screen) * 8 / 10);
    else if (extent > screen)
        extent = screen;
    if (origin < 0)
        origin = 0;
    else if (origin > screen - extent)
        origin = screen - extent;
}

// The screen a rectangle lies on most; the primary screen when none.
QScreen* ScreenOf(const QRect& rect)
{
    QScreen* best = QGuiApplication::primaryScreen();
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens())
    {
        const QRect common = screen->geometry().intersected(rect);
        const long long area = common.isEmpty() ? 0 : (long long)common.width() * common.height();
        if (area > bestArea)
        {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

// What the window manager adds around the window: frame size less client
// size (0 before the window is mapped with its decorations).
QSize DecorationOf(const QWidget* window)
{
    const QSize extra = window->frameGeometry().size() - window->geometry().size();
    return extra.expandedTo(QSize(0, 0));
}

// Once the window manager has framed the window in its normal state, the
// decorations come off the size it was given, and the frame is kept on its
// screen. A window shown maximised or minimised is waited for until it is
// first restored, however long that takes: until then its normal frame is
// the one it was given (PendingFrameOf), since the decorations of a
// maximised window (a title bar without borders) are not those of a normal
// one. Gives up when nothing arrives within a few seconds of the normal
// state (a platform without decorations).
class CFrameFitter : public QObject
{
public:
    static constexpr const char* kName = "FrameFitter";

    CFrameFitter(QWidget* window, const QRect& frame) : QObject(window), m_window(window), m_frame(frame)
    {
        // One per window: a later placement replaces the earlier one's.
        delete window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        setObjectName(kName);
        window->installEventFilter(this);
    }

    const QRect& Frame() const { return m_frame; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show && type != QEvent::Expose &&
            type != QEvent::WindowStateChange)
            return false;
        if (m_window->windowState() != Qt::WindowNoState)
            return false;
        if (!m_normalSince.isValid())
            m_normalSince.start();
        if (m_normalSince.elapsed() > kGiveUpMs)
        {
            m_window->removeEventFilter(this);
            deleteLater();
            return false;
        }
        const QSize decoration = DecorationOf(m_window);
        if (decoration.isEmpty())
            return false;
        m_window->removeEventFilter(this);
        m_window->resize((m_frame.size() - decoration).expandedTo(m_window->minimumSize()));
        // A window first shown maximised is restored wherever the window
        // manager likes: it goes where it was placed.
        if (m_window->frameGeometry().topLeft() != m_frame.topLeft())
            m_window->move(m_frame.topLeft());
        (void)KeepFrameOnScreen(m_window);
        deleteLater();
        return false;
    }

private:
    static constexpr qint64 kGiveUpMs = 5000;
    QWidget* m_window;
    QRect m_frame;
    QElapsedTimer m_normalSince;
};

// The normal frame a window was given and has not been framed in yet; null
// when it has been (or was never placed).
const QRect* PendingFrameOf(const QWidget* window)
{
    const auto* fitter =
        dynamic_cast<const CFrameFitter*>(window->findChild<QObject*>(CFrameFitter::kName, Qt::FindDirectChildrenOnly));
    return fitter ? &fitter->Frame() : nullptr;
}

QSize ScreenSizeOf(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}
} // namespace

std::string FormatPlacement(int left, int top, int right, int bottom, int screenWidth, int screenHeight,
                            int state)
{
    const int width = screenWidth >= 1 && right - left >= 1 ? right - left : 0;
    const int height = screenHeight >= 1 && bottom - top >= 1 ? bottom - top : 0;
    return Format("%d:%d:%d:%d:%d", screenWidth >= 1 ? left : 0, screenHeight >= 1 ? top : 0, width, height,
                  state);
}

CRect ParsePlacement(std::string_view text, int screenWidth, int screenHeight, int& state)
{
    int values[5] = {0, 0, 0, 0, 0};
    ReadColonNumbers(text, values, 5);
    int left = values[0], top = values[1], width = values[2], height = values[3];
    state = values[4];
    FitAxis(left, width, screenWidth);
    FitAxis(top, height, screenHeight);
    CRect rect;
    if (screenWidth > 0)
    {
        rect.left = left;
        rect.right = left + width;
    }
    if (screenHeight > 0)
    {
        rect.top = top;
        rect.bottom = top + height;
    }
    return rect;
}

int IsPlacementMaximized(std::string_view text)
{
    int state = 0;
    ParsePlacement(text, 0, 0, state);
    return state;
}

bool IsUsablePlacement(std::string_view text, int roomWidth, int roomHeight, int minWidth, int minHeight)
{
    int values[5] = {0, 0, 0, 0, 0};
    if (ReadColonNumbers(text, values, 5) < 4)
        return false;
    const auto enough = [](int extent, int room, int minimum)
    { return extent >= (room > 0 ? std::min(minimum, room) : minimum); };
    return enough(values[2], roomWidth, minWidth) && enough(values[3], roomHeight, minHeight);
}

std::string CheckedPlacement(std::string_view text, int roomWidth, int roomHeight, int minWidth,
                             int minHeight)
{
    return IsUsablePlacement(text, roomWidth, roomHeight, minWidth, minHeight) ? std::string(text)
                                                                               : std::string();
}

int ChoosePlacementShowCommand(int showCommand, int state)
{
    if (showCommand == kShowPlacementOnly)
        return kShowHidden;
    if ((showCommand == kShowNormal || showCommand == kShow) && state != 0)
        return state > 0 ? kShowMaximized : kShowMinimized;
    return showCommand;
}

std::string GetWindowPlacementText(const QWidget* window)
{
    const QSize screen = ScreenSizeOf(window);
    const bool maximized = window->isMaximized();
    // The normal rectangle: what the window returns to when restored.
    const QRect normal = window->isMaximized() || window->isMinimized() || window->isFullScreen()
                             ? window->normalGeometry()
                             : window->geometry();
    const CRect r = CRect::FromQRect(normal);
    return FormatPlacement(r.left, r.top, r.right, r.bottom, screen.width(), screen.height(),
                           maximized ? 1 : 0);
}

void SaveWindowPlacement(IPropertySet& settings, const QWidget* window, int settingId)
{
    if (!window)
        return;
    const QSize screen = ScreenSizeOf(window);
    // A window collapsed or off the screen leaves the last usable placement
    // as it was.
    const std::string text =
        CheckedPlacement(GetWindowPlacementText(window), screen.width(), screen.height());
    if (!text.empty())
        settings.SetString(settingId, text.c_str());
}

void ApplyPlacement(std::string_view text, QWidget* window, int showCommand, bool keepSize)
{
    if (!window)
        return;
    const QSize screen = ScreenSizeOf(window);
    int state = 0;
    CRect rect = ParsePlacement(text, screen.width(), screen.height(), state);
    QRect geometry = rect.ToQRect();
    if (keepSize)
        geometry.setSize(window->geometry().size());
    const int command = ChoosePlacementShowCommand(showCommand, state);
    if (window->isMaximized() || window->isMinimized())
        window->setWindowState(Qt::WindowNoState);
    window->setGeometry(geometry);
    switch (command)
    {
    case kShowHidden:
        window->hide();
        return;
    case kShowMinimized:
    case 6: // minimise
    case 7: // minimised, not activated
        window->showMinimized();
        break;
    case kShowMaximized:
        window->showMaximized();
        break;
    case kShowNormal:
    case 9: // restore
        window->showNormal();
        break;
    default:
        window->show();
        break;
    }
    window->repaint();
}

void RestoreWindowPlacement(IPropertySet& settings, QWidget* window, int settingId, int showCommand,
                            bool keepSize)
{
    std::string text;
    settings.GetString(settingId, text);
    const QSize screen = ScreenSizeOf(window);
    ApplyPlacement(CheckedPlacement(text, screen.width(), screen.height()), window, showCommand, keepSize);
}

std::string GetFramePlacementText(const QWidget* window)
{
    const bool maximized = window->isMaximized();
    const bool away = maximized || window->isMinimized() || window->isFullScreen();
    QRect normal = away ? window->normalGeometry() : window->geometry();
    // The frame around the normal rectangle: the client less the decorations'
    // offsets and plus their extent.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    normal.adjust(frame.left() - client.left(), frame.top() - client.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
    // Never restored since it was placed: the frame it was given, unchanged
    // by a start and an exit (the decorations measured now are not a normal
    // window's).
    if (const QRect* pending = PendingFrameOf(window); pending && away)
        normal = *pending;
    // Screen coordinates; the screen's available area (less its panels) is
    // what the frame must fit.
    const QScreen* screen = ScreenOf(normal);
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    const CRect r = CRect::FromQRect(normal);
    const std::string text = FormatPlacement(r.left, r.top, r.right, r.bottom, available.width(),
                                             available.height(), maximized ? 1 : 0);
    return CheckedPlacement(text, available.width(), available.height());
}

void SaveFramePlacement(IPropertySet& settings, const QWidget* window, int settingId)
{
    if (!window)
        return;
    const std::string text = GetFramePlacementText(window);
    if (!text.empty())
        settings.SetString(settingId, text.c_str());
}

QRect FrameRectOnScreen(std::string_view text, const QRect& available, int& state)
{
    state = 0;
    int values[5] = {0, 0, 0, 0, 0};
    // Nothing stored yet (a first start): the whole area, which a program
    // of many windows inside its main window needs.
    if (!IsUsablePlacement(text, available.width(), available.height()))
        return available;
    ReadColonNumbers(text, values, 5);
    state = values[4];
    int left = values[0] - available.left(), top = values[1] - available.top();
    int width = values[2], height = values[3];
    FitAxis(left, width, available.width());
    FitAxis(top, height, available.height());
    return QRect(available.left() + left, available.top() + top, width, height);
}

void ApplyFramePlacement(std::string_view text, QWidget* window, int showCommand)
{
    if (!window)
        return;
    // The screen the stored rectangle lies on; the primary one for none.
    int values[5] = {0, 0, 0, 0, 0};
    ReadColonNumbers(text, values, 5);
    const QScreen* screen =
        ScreenOf(QRect(values[0], values[1], std::max(values[2], 1), std::max(values[3], 1)));
    if (!screen)
        return ApplyPlacement(text, window, showCommand, false);
    int state = 0;
    const QRect frame = FrameRectOnScreen(text, screen->availableGeometry(), state);
    if (window->isMaximized() || window->isMinimized())
        window->setWindowState(Qt::WindowNoState);
    // move() places the frame; resize() sets the client, which is the frame
    // less the decorations known now (none before the window is mapped; the
    // fitter takes them off once the window manager has added them).
    window->resize((frame.size() - DecorationOf(window)).expandedTo(window->minimumSize()));
    window->move(frame.topLeft());
    if (!window->isVisible())
        new CFrameFitter(window, frame);
    switch (ChoosePlacementShowCommand(showCommand, state))
    {
    case kShowHidden:
        return;
    case kShowMinimized:
        window->showMinimized();
        break;
    case kShowMaximized:
        window->showMaximized();
        break;
    default:
        window->showNormal();
        break;
    }
}

namespace
{
// The rectangle moved, and shrunk when larger, to lie inside the area.
QRect FitIntoArea(const QRect& rect, const QRect& area)
{
    const QSize size = rect.size().boundedTo(area.size());
    const int left = std::clamp(rect.left(), area.left(), area.right() + 1 - size.width());
    const int top = std::clamp(rect.top(), area.top(), area.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

// Gives a top-level window the frame rectangle, its decorations taken to be
// decoration.
void SetFrameRect(QWidget* window, const QRect& frame, const QSize& decoration)
{
    if (frame.size() != window->frameGeometry().size())
        window->resize((frame.size() - decoration).expandedTo(window->minimumSize()));
    window->move(frame.topLeft());
}
} // namespace

bool KeepFrameOnScreen(QWidget* window)
{
    if (!window || window->windowState() != Qt::WindowNoState)
        return false;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = ScreenOf(frame);
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    if (available.contains(frame))
        return false;
    SetFrameRect(window, FitIntoArea(frame, available), DecorationOf(window));
    return true;
}

void PlaceOverOwner(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    const QWidget* ownerWindow = owner ? owner->window() : nullptr;
    const QScreen* screen = ownerWindow ? ScreenOf(ownerWindow->frameGeometry()) : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize decoration = DecorationOf(window);
    if (decoration.isEmpty() && ownerWindow)
        decoration = DecorationOf(ownerWindow);
    QRect frame(QPoint(0, 0), window->size() + decoration);
    frame.moveCenter(ownerWindow ? ownerWindow->frameGeometry().center() : available.center());
    SetFrameRect(window, FitIntoArea(frame, available), decoration);
}

void PlacementToCreateStruct(std::string_view text, CCreateStruct& cs, int screenWidth, int screenHeight)
{
    int state = 0;
    const CRect rect = ParsePlacement(text, screenWidth, screenHeight, state);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.style &= ~(CCreateStruct::kStyleMaximize | CCreateStruct::kStyleMinimize);
    if (state > 0)
        cs.style |= CCreateStruct::kStyleMaximize;
    else if (state < 0)
        cs.style |= CCreateStruct::kStyleMinimize;
}

void PlacementToCreateStruct(std::string_view text, CCreateStruct& cs)
{
    const QSize screen = ScreenSizeOf(nullptr);
    PlacementToCreateStruct(text, cs, screen.width(), screen.height());
}
