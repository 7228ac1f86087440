// The document window's side panel at its right edge, which holds the outline browser: showing
// and hiding it (sliding it in or out over 30 ticks), the divider's width changes, and the
// window's size limits with the horizontal sizing of the page area and the panel.
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"

#include "browser/Browser.h"
#include "browser/BrowserHead.h"
#include "browser/BrowserModified.h"
#include "browser/BrowserScrollPane.h"
#include "browser/BrowserStretch.h"
#include "database/DataBase.h"
#include "database/NoteFile.h"
#include "framework/Application.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/resources/resources.h"
#include "views/Desktop.h"
#include "views/ScrollPane.h"

#include <algorithm>

namespace {

constexpr short kMinWindowHeight = 130;
constexpr short kMaxWindowSize = 32000;
constexpr uint32_t kSlideTicks = 30;
constexpr short kHeadHeight = 18;

short WidthOf(CPane* p)
{
    Rect32 r = PlaceOf(p);
    return short(r.right - r.left);
}

} // namespace

void CEditDoc::TellDivider()
{
    if (itsPanes.divider)
        itsPanes.divider->Tell(WidthOf(itsPanes.pageArea), WidthOf(itsPanes.sidePanel), browserShown);
}

void CEditDoc::SetWindowSizeLimits(bool dividerMode)
{
    CDocWindow* window = itsPanes.window;
    if (!window)
        return;
    const Rect32 S = PlaceOf(itsPanes.sidePanel);
    const short panelWidth = short(S.right - S.left);
    Rect limits { kMinWindowHeight, kMinPageAreaWidth, kMaxWindowSize, kMaxWindowSize };
    if (dividerMode && browserShown) {
        // A resize moves the panel's right edge alone, within the panel's own limits.
        limits.left = short(S.left + kMinPanelWidth);
        limits.right = short(S.left + kMaxPanelWidth);
        itsPanes.pageArea->SetHSizing(sizFIXEDLEFT);
        itsPanes.sidePanel->SetHSizing(sizELASTIC);
    } else {
        if (browserShown)
            limits.left = short(panelWidth + kMinPageAreaWidth - 1);
        itsPanes.pageArea->SetHSizing(sizELASTIC);
        itsPanes.sidePanel->SetHSizing(sizFIXEDRIGHT);
    }
    window->SetSizeLimits(limits);
    TellDivider();
    window->SetBrowserAllowance(browserShown ? short(panelWidth - 1) : 0);
}

void CEditDoc::SlideSidePanel(int32_t shift)
{
    // The offset grows as t² over the 30 ticks; a tick whose offset has not moved yet draws
    // nothing but still counts, so that every slide ends in time. A window not shown yet (one
    // being built) takes the whole shift at once: nothing of the slide would be seen, and its
    // ticks would only hold the window back.
    const bool seen = itsPanes.window->IsVisible();
    const uint32_t start = TickCount();
    int32_t done = 0;
    for (;;) {
        uint32_t t = seen ? std::min(TickCount() - start, kSlideTicks) : kSlideTicks;
        int32_t offset = int32_t(int64_t(shift) * t * t / int64_t(kSlideTicks * kSlideTicks));
        if (int32_t step = offset - done) {
            MoveEdges(itsPanes.pageArea, 0, 0, 0, step, true);
            itsPanes.sidePanel->OffsetBy(step, 0, true);
            done = offset;
            itsPanes.window->ProcessUpdate();
        }
        if (t >= kSlideTicks)
            break;
        Delay(1, nullptr);
    }
}

void CEditDoc::ShowBrowserPanes()
{
    CDocGroupPane* side = itsPanes.sidePanel;
    CPatternPane* background = itsPanes.background;
    CDataBase* db = shownDataBase;
    const short F = footHeight;

    auto* scrollPane = new CBrowserScrollPane;
    scrollPane->Init(side, this);
    scrollPane->FitToEnclosureInterior(true, true);
    const Rect32 body = PlaceOf(itsPanes.bodyScrollPane);
    const Rect32 here = PlaceOf(scrollPane);
    MoveEdges(scrollPane, body.top - kHeadHeight - here.top, 1, body.bottom - here.bottom, -6);
    itsPanes.browserScrollPane = scrollPane;

    // The header strip lies over the scroll pane's top rows, its tab over the pane's tab.
    auto* head = new CBrowserHead;
    head->Init(scrollPane, this, this);
    head->SetDatabase(db);
    background->AddView(head, kPatternCutOut);
    scrollPane->SetHeader(head);
    itsPanes.browserHead = head;

    auto* browser = new CBrowser;
    browser->Init(scrollPane, this, this, head);
    browser->SetDatabase(db);
    background->AddView(browser, kPatternCutOut);
    itsPanes.browser = browser;

    const Rect32 S = PlaceOf(side);
    auto* modified = new CBrowserModified;
    modified->Init(side, this);
    modified->FitToEnclosureFrame(true, false);
    modified->PlaceInEnclosure(0, short(S.bottom - S.top - F + 4), false);
    MoveEdges(modified, 0, 0, 0, -74);
    modified->SetDatabase(db);
    side->RemoveSubview(modified);
    side->AddSubview(modified); // in front of the panel's other panes
    itsPanes.modifiedPane = modified;

    // The document hears the database's notices after the browser.
    if (db) {
        CancelDependency(db);
        DependUpon(db);
    }
    browser->FitToEnclosureInterior(true, true);
    MoveEdges(browser, 2, 2, -2, -2);
    browser->RestoreScrollPosition();
    scrollPane->AttachPanorama(browser);
    browser->UpdateScrollBounds(false);
}

void CEditDoc::SetBrowserDatabase(CDataBase* db)
{
    if (itsPanes.browser)
        itsPanes.browser->SetDatabase(db);
    if (itsPanes.browserHead)
        itsPanes.browserHead->SetDatabase(db);
    if (itsPanes.modifiedPane)
        itsPanes.modifiedPane->SetDatabase(db);
}

void CEditDoc::ResetBrowserFonts()
{
    if (!browserShown)
        return;
    if (itsPanes.browser)
        itsPanes.browser->SetFontFromDocument();
    if (itsPanes.browserHead)
        itsPanes.browserHead->SetFontFromDocument();
}

void CEditDoc::SetColorCursor(short id)
{
    // The divider's cursors are black and white where no colour form exists.
    if (EditApp() && GetResource(FourCC("crsr"), id)) {
        EditApp()->SetColorCursor(id);
        return;
    }
    if (CursHandle cursor = GetCursor(id))
        SetCursor(*cursor);
}

bool CEditDoc::IsFileHeld(const CFileRef& file) { return EditApp() && EditApp()->IsFileHeld(file); }

void CEditDoc::DeleteBrowserPanes()
{
    if (!itsPanes.browser)
        return;
    itsPanes.browser->SaveScrollPosition();
    itsPanes.background->RemoveView(itsPanes.browser);
    itsPanes.background->RemoveView(itsPanes.browserHead);
    delete itsPanes.browserScrollPane; // with the header and the browser
    delete itsPanes.modifiedPane;
    itsPanes.browserScrollPane = nullptr;
    itsPanes.browser = nullptr;
    itsPanes.browserHead = nullptr;
    itsPanes.modifiedPane = nullptr;
}

void CEditDoc::ToggleBrowser(bool animate)
{
    CDocWindow* window = itsPanes.window;
    if (!window)
        return;
    window->SetSizeLimits(Rect { kMinWindowHeight, kMinPageAreaWidth, kMaxWindowSize, kMaxWindowSize });
    itsPanes.pageArea->SetHSizing(sizFIXEDLEFT);
    itsPanes.sidePanel->SetHSizing(sizFIXEDLEFT);
    Rect interior = window->GetGlobalInterior();
    const short height = short(interior.bottom - interior.top);

    if (browserShown) {
        const Rect32 P = PlaceOf(itsPanes.pageArea), S = PlaceOf(itsPanes.sidePanel);
        if (animate)
            SlideSidePanel(S.right - P.right);
        else
            window->SetSize(short(P.right), height, false);
        itsPanes.pageArea->SetHSizing(sizELASTIC);
        itsPanes.sidePanel->SetHSizing(sizFIXEDRIGHT);
        itsPanes.cornerButton[1]->Hide();
        itsPanes.sizeBox[1]->Hide();
        itsPanes.cornerButton[0]->Show();
        itsPanes.sizeBox[0]->Show();
        DeleteBrowserPanes();
        window->ProcessUpdate();
    } else {
        ShowBrowserPanes();
        itsPanes.cornerButton[1]->Show();
        itsPanes.sizeBox[1]->Show();
        itsPanes.cornerButton[0]->Hide();
        itsPanes.sizeBox[0]->Hide();
        const Rect32 P = PlaceOf(itsPanes.pageArea), S = PlaceOf(itsPanes.sidePanel);
        int32_t shift = 0;
        if (animate) {
            shift = P.right - S.right;
        } else if (gDesktop) {
            // Near the screen's right edge the page area makes room instead of the window growing.
            Rect desk;
            gDesktop->GetDesktopBounds(desk);
            int32_t deskRight = desk.right - interior.left;
            if (S.right + 4 > deskRight)
                shift = deskRight - (S.right + 4);
        }
        shift = std::max<int32_t>(shift, std::min<int32_t>(0, kMinPageAreaWidth - (P.right - P.left)));
        if (shift) {
            SlideSidePanel(shift);
            itsPanes.background->InvalidateFrame();
        } else {
            itsPanes.sidePanel->InvalidateFrame();
        }
        const Rect32 after = PlaceOf(itsPanes.sidePanel);
        interior = window->GetGlobalInterior();
        if (interior.right - interior.left != after.right) {
            window->SetSize(short(after.right), height, false);
            itsPanes.background->InvalidateFrame();
        }
        itsPanes.pageArea->SetHSizing(sizELASTIC);
        itsPanes.sidePanel->SetHSizing(sizFIXEDRIGHT);
        window->ProcessUpdate();
    }
    browserShown = !browserShown;
    // The database buttons know the browser while it is shown (for spring-loaded opening).
    for (CDocDBButton* button : itsPanes.dataBaseButtons)
        if (button)
            button->SetBrowser(browserShown ? itsPanes.browser : nullptr);
    SetWindowSizeLimits(false);
}

void CEditDoc::SetBrowserWidth(short delta, bool show)
{
    if (!browserShown && show) {
        const Rect32 S = PlaceOf(itsPanes.sidePanel);
        MoveEdges(itsPanes.sidePanel, 0, 0, 0, 1 - delta - (S.right - S.left));
        ToggleBrowser(true);
    } else if (browserShown && !show) {
        ToggleBrowser(true);
    } else if (delta) {
        MoveEdges(itsPanes.pageArea, 0, 0, 0, delta, true);
        MoveEdges(itsPanes.sidePanel, 0, delta, 0, 0, true);
        itsPanes.window->ProcessUpdate();
    }
    TellDivider();
}
