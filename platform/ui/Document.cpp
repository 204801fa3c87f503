#include "platform/ui/Document.h"

#include "platform/ui/DocManager.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/View.h"

#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DesktopServices.h"
#include "platform/core/PosixFile.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
// A file the user should not overwrite: one without its owner's write
// permission (what the desktop calls read-only), or one the user may not
// write at all. A name where no file stands is not read-only.
bool IsReadOnlyFile(const std::string& path)
{
    bool readOnly = false;
    if (!PosixGetReadOnly(path, readOnly))
        return false;
    return readOnly || ::access(path.c_str(), W_OK) != 0;
}

// The frame a document's view lives in as a window: the MDI child or the
// top-level frame, not a frame nested inside one.
CFrameWnd* WindowFrameOf(CView* view)
{
    CFrameWnd* frame = view->GetParentFrame();
    while (frame && frame->GetParentFrame() && !dynamic_cast<CMDIChildWnd*>(frame))
        frame = frame->GetParentFrame();
    return frame;
}
} // namespace

CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    for (CView* view : m_views)
    {
        if (CFrameWnd* frame = WindowFrameOf(view))
            frame->setWindowTitle(QString::fromStdString(title));
    }
}

void CDocument::SetPathName(const std::string& path, bool addToRecent)
{
    StorePathName(path, addToRecent);
    SetTitle(path);
}

void CDocument::StorePathName(const std::string& path, bool addToRecent)
{
    m_strPathName = path;
    m_bEmbedded = false;
    if (addToRecent && m_pDocTemplate && m_pDocTemplate->GetDocManager())
        m_pDocTemplate->GetDocManager()->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    m_views.erase(found);
    view->m_pDocument = nullptr;
    view->OnRemovedFromDocument();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject)
{
    // A copy: an update may add or remove views.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
    {
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::Serialize(CArchive&)
{
}

void CDocument::DeleteContents()
{
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    DeleteContents();
    CArchive archive(bytes);
    Serialize(archive);
    if (archive.Failed())
    {
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path)
{
    CArchive archive;
    Serialize(archive);
    const auto& bytes = archive.Data();
    if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644))
    {
        SetSaveError(errno);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    // Frames go first (each loses its views), then the document itself.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_views)
    {
        CFrameWnd* frame = WindowFrameOf(view);
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CView* view : std::vector<CView*>(m_views))
        RemoveView(view);
    for (CFrameWnd* frame : frames)
    {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
            child->MDIDestroy();
        else
            frame->close();
    }
    DeleteContents();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this); // deletes this
}

void CDocument::BringFrameToFront()
{
    CFrameWnd* frame = nullptr;
    for (CView* view : m_views)
    {
        if ((frame = WindowFrameOf(view)) != nullptr)
            break;
    }
    if (!frame)
        return;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
    {
        child->MDIActivate(); // restores a minimised child and raises it
        if (CMDIFrameWnd* main = child->GetMDIFrame(); main && main->isMinimized())
            main->showNormal();
        return;
    }
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
}

bool CDocument::CanCloseFrame(CFrameWnd* frame)
{
    for (CView* view : m_views)
    {
        CFrameWnd* other = WindowFrameOf(view);
        if (other && other != frame)
            return true;
    }
    return SaveModified();
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    if (name.empty())
        name = "Untitled";
    const std::string question = QString("Save changes to %1?").arg(QString::fromStdString(name)).toStdString();
    BringFrameToFront(); // the question is asked in front of what it is about
    switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    case IDCANCEL: return false;
    case IDYES: return DoFileSave();
    default: return true;
    }
}

bool CDocument::DoSave(const std::string& path, bool replace)
{
    std::string name = path;
    if (name.empty())
    {
        IFilePicker* picker = GetFilePicker();
        if (!picker)
            return false;
        FileDialogRequest request;
        request.m_save = true;
        request.m_fileName = m_strPathName;
        if (m_pDocTemplate)
            request.m_filter = m_pDocTemplate->GetFileFilter();
        name = picker->PickFile(request);
        if (name.empty())
            return false;
    }
    return SaveUnderName(name, replace);
}

bool CDocument::SaveUnderName(const std::string& name, bool replace)
{
    // A file its owner made read-only is never replaced behind the owner's
    // back, neither by Save nor by Save As onto it: the user learns why and
    // may pick another name. The mode decides, not access(2), so the same
    // holds for root, who may write anything.
    if (IsReadOnlyFile(name))
    {
        const std::string question =
            QString("%1 is read-only.\nSave it under another name?").arg(QString::fromStdString(name)).toStdString();
        if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        return DoSave(std::string(), replace);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_saveError = 0;
    const bool saved = OnSaveDocument(name);
    const int error = saved ? 0 : m_saveError;
    QApplication::restoreOverrideCursor();
    // The user must learn that the file on disk is not what the window
    // shows, and why (a full disk, a folder taken away); the document stays
    // modified.
    if (!saved)
        (void)AfxMessageBox("Failed to save " + name + (error != 0 ? ": " + PosixErrorText(error) + "." : std::string()),
                            MB_OK | MB_ICONERROR);
    if (saved && replace)
        SetPathName(name);
    return saved;
}

bool CDocument::DoFileSave()
{
    // A file that is gone is asked for again; a read-only one is refused by
    // the save itself, which says why before asking for another name.
    if (m_strPathName.empty() || ::access(m_strPathName.c_str(), F_OK) != 0)
        return DoSave(std::string());
    return DoSave(m_strPathName);
}
