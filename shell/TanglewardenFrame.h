#pragma once
// CTanglewardenFrame: the base of every content window inside the main
// window. It counts the open frames of each frame class (the commands that
// close all logs or all reports follow the counts, and the first frame of a
// class may open maximised), keeps the window's placement in a setting per
// frame class, and keeps one tab in the main window's tabbed bar whose text
// follows the frame's title.
//
// Frame classes: 1 transfer queue, 2 transfer log, 3 report, 4 link tree,
// 5 editor; 0 is the base itself and is not counted. The counters are plain
// integers: UI thread only.

#include "platform/ui/FrameWnd.h"

#include <QRect>

#include <string>

class CPropertySet;
struct CCreateStruct;
struct CLinkTreeViewServices;

// What a frame class is: the template kind it shows, its class index, its
// placement setting (0: none) and its title (string id, 0: empty).
struct CFrameClass
{
    int m_kind;
    int m_classIndex;
    int m_placementId;
    unsigned m_titleId;
};

// Where a window opens in an MDI area of the room's size when nothing usable
// is stored for its class: it takes most of the area, leaving room for
// kDefaultCascadeSteps steps (a title bar's height each) down and right, at
// least two thirds of it; the others already open put it that many steps
// from the corner, starting at the corner again once a step would not fit.
inline constexpr int kDefaultCascadeSteps = 3;
QRect DefaultChildRect(QSize room, int step, int others);

class CTanglewardenFrame : public CMDIChildWnd
{
    Q_OBJECT

public:
    static constexpr int kClassCount = 5;

    // settings: where the placement lives (null: none is kept). The title is
    // the string of titleId (0: empty).
    CTanglewardenFrame(int classIndex, int placementId, unsigned titleId, CPropertySet* settings,
                       QWidget* parent = nullptr);
    // A frame of the class in the table.
    CTanglewardenFrame(const CFrameClass& frameClass, CPropertySet* settings, QWidget* parent = nullptr);
    ~CTanglewardenFrame() override;

    // The row of the frame-class table for a template kind (1 task,
    // 2 transfer queue, 3 transfer log, 4 link report, 5 text editor); null
    // for any other kind. The one place that says which class index,
    // placement setting and title a kind's frame has.
    static const CFrameClass* FindFrameClass(int kind);

    // The frame of a template kind; null for any other kind. Kind 2 is a
    // CTransferQueueFrame with its toolbar; kind 1 is the task window
    // (CLinkTreeFrame with its four panes) when taskServices are given,
    // which its tree view's engine needs, else a plain frame (a program
    // whose task window is not registered).
    static CTanglewardenFrame* MakeForKind(int kind, CPropertySet* settings,
                                           const CLinkTreeViewServices* taskServices = nullptr);

    int GetClassIndex() const { return m_classIndex; }
    const std::string& GetFrameTitle() const { return m_title; }
    // Stores the title and hands it to the main window's tab; a non-zero
    // data value also makes the tab current.
    virtual void SetFrameTitle(const std::string& text, intptr_t data);
    // A short state put before the title on the tab and in the captions
    // ("[checking 12/40]"); empty for none.
    void SetFrameStatus(const std::string& status);
    const std::string& GetFrameStatus() const { return m_status; }
    // The title with the state before it: what the tab shows.
    std::string GetTabTitle() const;

    // The window's own line for the message pane, shown while it is the
    // active one (empty: the main window's "Ready").
    void SetMessageText(const std::string& text, const std::string& openPath = {}) override;
    const std::string& GetMessageText() const { return m_message; }
    const std::string& GetMessagePath() const { return m_messagePath; }

    static int GetOpenFrameCount(int classIndex);
    static int GetTotalFrameCount();

    // The stored placement of the frame class as the creation rectangle, in
    // the coordinates of the MDI area the frame sits in; nothing without a
    // placement id or a usable stored placement (one of at least
    // kMinPlacementWidth x kMinPlacementHeight, or the whole area when that
    // is smaller: a window once collapsed must not open collapsed again).
    virtual void PreCreateWindow(CCreateStruct& cs);
    // After the frame sits in the MDI area: applies the creation rectangle
    // (DefaultChildRect when nothing usable is stored), creates the tab for a
    // non-empty title, and shows the frame (see ActivateFrame).
    void OnCreate();
    // The only open frame whose stored placement is maximised opens
    // maximised, and so does every frame opened while another is maximised
    // (the area keeps its maximised look); any other with the given show
    // command (PlacementShowCommand).
    void ActivateFrame(int showCommand);

    // The keys of an accelerator table (res/) become this window's shortcuts,
    // offered to its active view first. They work while the focus is
    // anywhere in this window, and only there, since other windows of the
    // kind have the same keys; their state follows the commands' update
    // handlers on the idle tick.
    void InstallWindowKeys(unsigned tableId);
    // The main window, while this frame is its active child, was activated
    // or deactivated. Nothing here; a task window passes it on to its link
    // view frame.
    virtual void OnMainFrameActivation(bool active) { (void)active; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Follows the sub-window's normal rectangle, which Qt keeps for
    // top-level windows only.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keeps the state before a caption set by the document.
    void changeEvent(QEvent* event) override;
    // Passes the activation on; on activation the frame's tab becomes the
    // current one.
    void OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated) override;

private:
    void CloseAllOfClass(int kind);
    QWidget* SubWindow();
    void SavePlacement();

    void ShowTitle(intptr_t data);

    int m_classIndex;
    int m_placementId;
    std::string m_title;
    std::string m_status;
    std::string m_message;
    std::string m_messagePath;
    QRect m_normalGeometry;
    CPropertySet* m_settings;
    bool m_placementSaved = false;
};
