// The document's page loading: which pane shows the current page (the body text, a picture,
// movie or HTML pane, or the empty page pane), the title field with the page's name, the
// stored view state (selections and scroll), tab stops and line endings; and writing the page
// back with its name, text and tab stops.
#include "app/EditDoc.h"

#include "app/BodyText.h"
#include "app/FlavoredTextWithTabs.h"
#include "app/HeadText.h"
#include "database/ExternalPage.h"
#include "database/FilePage.h"
#include "database/FlavoredData.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/PageAlias.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/ToolboxCalls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/HTMLPane.h"
#include "textpanes/MoviePane.h"
#include "textpanes/PicturePane.h"
#include "textpanes/SteText.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <cstring>
#include <memory>

namespace {

constexpr short kDocStrings = 600;
constexpr short kNoPageTitle = 47;
constexpr short kFileChangedMessage = 15;
// StandardAlert gets these in the order reload, cancel, keep edits, and ReloadExternalPage acts on
// the position of the answer (1, 2 or 3), not on these numbers.
constexpr short kReloadButton = 13, kCancelButton = 2, kKeepEditsButton = 6;

// The index of the media pane that shows a file of the kind; -1 for a kind shown as text.
int MediaPaneFor(short kind)
{
    // The results index mediaScrollPanes and mediaPanes, so they must agree with the order in
    // which BuildMediaPanes creates the panes.
    switch (kind) {
    case kFileKindPicture:
        return 0;
    case kFileKindMovie:
        return 1;
    case kFileKindHTML:
        return 2;
    default:
        return -1;
    }
}

// Compares size first, then bytes. Two null handles are equal, but a null handle never equals an
// allocated one, even an empty one.
bool SameHandles(Handle a, Handle b)
{
    if (!a || !b)
        return a == b;
    Size n = GetHandleSize(a);
    return n == GetHandleSize(b) && std::memcmp(*a, *b, size_t(n)) == 0;
}

// HandToHand replaces the handle it is given with the duplicate, so it works on a local variable
// and the argument stays intact. The caller owns the result, which is null for a null argument or
// when memory runs out.
Handle CopyOf(Handle h)
{
    if (!h)
        return nullptr;
    Handle copy = h;
    return HandToHand(&copy) == noErr ? copy : nullptr;
}

} // namespace

void CEditDoc::BuildMediaPanes()
{
    for (int i = 0; i < 3; ++i) {
        CScrollPane* scroll = itsPanes.mediaScrollPanes[i];
        short width = 0, height = 0;
        scroll->GetSize(width, height);
        CMediaPane* pane = nullptr;
        if (i == 0) {
            auto* p = new CPicturePane;
            p->Init(scroll, this, width, height, 0, 0, sizELASTIC, sizELASTIC);
            pane = p;
        } else if (i == 1) {
            auto* p = new CMoviePane;
            p->InitMoviePane(scroll, this, width, height, 0, 0, sizELASTIC, sizELASTIC);
            pane = p;
        } else {
            auto* p = new CHTMLPane;
            p->InitHTMLPane(scroll, this, width, height, 0, 0, sizELASTIC, sizELASTIC);
            pane = p;
        }
        pane->FitToEnclosureInterior(true, true);
        scroll->AttachPanorama(pane);
        itsPanes.mediaPanes[i] = pane;
    }
}

// Loads the page's file or stored picture into its media pane and returns that pane's index, or -1
// when the page is to be shown as text. An alias is followed to its target first. Making the pane
// visible is left to LoadPage.
int CEditDoc::ShowMediaOf(CDBPage* page)
{
    auto* alias = dynamic_cast<CDBPageAlias*>(page);
    auto* external = dynamic_cast<CDBPageExternal*>(alias ? alias->ResolveTarget(false) : page);
    if (!external)
        return -1;
    CFileRef file;
    const bool hasFile = external->HasFile();
    if (hasFile) {
        external->GetFileRef(file, true);
        external->RefreshDates();
    } else if (!FW_CHECK(external->GetFileKind(false) == kFileKindPicture,
                   "external->GetFileKind() == kFileKindPicture")) {
        return -1;
    }
    const int index = MediaPaneFor(external->GetFileKind(false));
    if (index < 0 || !itsPanes.mediaPanes[index])
        return -1;
    if (index == 0) {
        auto* picturePane = static_cast<CPicturePane*>(itsPanes.mediaPanes[0]);
        if (hasFile) {
            picturePane->LoadFile(file);
        } else {
            Handle picture = external->GetPicture();
            if (!picture)
                return -1;
            // The picture handle has to be freed here; the destructor does so on leaving the
            // block, also when LoadPicture throws.
            struct Dispose {
                Handle h;
                ~Dispose() { DisposeHandle(h); }
            } keep { picture };
            picturePane->LoadPicture(reinterpret_cast<PicHandle>(picture));
        }
    } else if (index == 1) {
        static_cast<CMoviePane*>(itsPanes.mediaPanes[1])->LoadFile(file);
    } else {
        static_cast<CHTMLPane*>(itsPanes.mediaPanes[2])->LoadFile(file);
    }
    return index;
}

// Runs in stages: panes reset, the page read inside the try block, then tab stops, body, title and
// focus set from what was read. A failure to read leaves the document on the topic without a page.
void CEditDoc::LoadPage()
{
    // Cleared before the early return, so that without a body StorePage and
    // UpdateSelectionFromText find no text to save.
    textShown = false;
    if (!itsBody)
        return;
    for (int i = 0; i < 3; ++i) {
        if (itsPanes.mediaScrollPanes[i])
            itsPanes.mediaScrollPanes[i]->Hide();
        if (itsPanes.mediaPanes[i])
            itsPanes.mediaPanes[i]->CloseContent();
    }
    if (itsPanes.emptyPagePane)
        itsPanes.emptyPagePane->Hide();
    if (itsPanes.bodyScrollPane)
        itsPanes.bodyScrollPane->Show();
    textShown = true;

    Str255 title {};
    PageViewState state;
    bool titleFocus = false;
    std::unique_ptr<CFlavoredText> getter;
    Handle tabs = nullptr;
    try {
        if (curPage) {
            const int media = ShowMediaOf(curPage);
            if (media >= 0) {
                itsPanes.mediaScrollPanes[media]->Show();
                itsPanes.bodyScrollPane->Hide();
                textShown = false;
            }
            curPage->GetName(title);
            curPage->GetViewState(state);
            titleFocus = state.titleActive != 0;
            if (textShown) {
                getter.reset(curPage->NewTextGetter());
                if (getter && getter->HasFlavor(kTabStopsFlavor)) {
                    bool isCopy = false;
                    Handle h = getter->GetFlavorHandle(kTabStopsFlavor, &isCopy);
                    // When isCopy is false the handle still belongs to the getter, which is
                    // released further down, while tabs is disposed of or kept as savedTabs; hence
                    // a duplicate.
                    tabs = isCopy ? h : CopyOf(h);
                }
                if (!getter) {
                    itsPanes.bodyScrollPane->Hide();
                    if (itsPanes.emptyPagePane)
                        itsPanes.emptyPagePane->Show();
                    textShown = false;
                }
            }
            // With no text to type in, the focus goes to the title, whatever the page remembered.
            // Write protection, tested next, overrides this and leaves the focus to the body.
            if (!textShown)
                titleFocus = true;
            if (curPage->IsWriteProtected())
                titleFocus = false;
        } else {
            GetIndString(title, kDocStrings, kNoPageTitle);
        }
    } catch (const CException& e) {
        if (tabs)
            DisposeHandle(tabs);
        // With no page there is nothing left to fall back on, and calling LoadPage again would
        // repeat the failure without end, so the error is passed on silently.
        if (!curPage)
            RaiseException(kSilentErr, 0);
        if (gApplication && !openSilently)
            gApplication->ReportError(e.error, e.message);
        // Entry 0 makes the topic leave the failed page. The nested LoadPage then runs with
        // curPage null, and can go no deeper because a failure in that state raises instead.
        if (CDBTopic* topic = curPage->GetParent())
            topic->SetCurrentEntry(int16_t(0));
        curPage = nullptr;
        UpdateTitle();
        LoadPage();
        UpdateButtons();
        return;
    }

    // The tab stops: the page's own, else the note file's defaults.
    if (!tabs && itsNoteFile)
        tabs = itsNoteFile->ReadTabs(kDefaultTabsID, false);
    // savedTabs is owned by the document and is the list TabStopsChanged compares with, so the
    // previous page's copy is freed before the new one replaces it.
    if (savedTabs)
        DisposeHandle(savedTabs);
    savedTabs = nullptr;
    if (FW_CHECK(tabs, "tabH")) {
        if (itsPanes.tabRuler) {
            // The ruler takes a copy, repaired when unsound, and hands it to the body; what it
            // holds is what the page has until the user changes it.
            itsPanes.tabRuler->SetTabs(CopyOf(tabs), !curPage || curPage->IsReadOnly());
            DisposeHandle(tabs);
            tabs = CopyOf(itsPanes.tabRuler->GetTabs());
        } else {
            try {
                itsBody->SetTabStops(tabs);
            } catch (const CException&) {
                // A damaged list leaves the body's tab stops as they were.
            }
        }
        savedTabs = tabs;
    }

    // The body: back at the top, emptied, then filled from the page (the engine's undo cleared).
    itsBody->ScrollToPosition(Point32 {}, false);
    itsBody->ClearText();
    // Set before the text goes in, and to null without a page, so the body does not keep the
    // previous page's store.
    itsBody->SetObjectStore(curPage ? dynamic_cast<CObjectDB*>(curPage->GetObjectDB()) : nullptr);
    // Over one space in the head style: text without styles takes it, an empty page types in it.
    if (auto* body = dynamic_cast<CBodyText*>(itsBody))
        body->FillOverStyle(getter.get(), headStyle);
    else if (getter)
        itsBody->InsertFlavoredText(getter.get(), false);
    // Kept for StorePage, which writes the text back with the same line ending; read here because
    // the getter is released just below.
    lineEnding = getter ? getter->GetLineEnding() : 0;
    itsBody->PurgeUndo();
    getter.reset();

    if (textShown) {
        const long length = itsBody->GetTextLength();
        // The stored offsets may lie outside the text as it is now. With a length of 100, -5
        // becomes 0 and 250 becomes 100.
        auto clamp = [length](int32_t v) { return v < 0 ? 0L : (v > length ? length : long(v)); };
        ScrollBodyToOffset(clamp(state.topOffset));
        itsBody->SetSelection(clamp(state.bodySelStart), clamp(state.bodySelEnd), false);
        if (state.caretShown)
            itsBody->ScrollToSelection();
    } else {
        itsBody->SetSelection(0, 0, false);
    }

    // The title field shows the page's name, plain (italic for an alias).
    if (CSteText* field = itsPanes.title) {
        field->SetTextBytes(title + 1, title[0], false);
        field->SetSelection(0, title[0], false);
        field->SetFace(curPage && curPage->IsAlias() ? italic : normal);
        const long length = field->GetTextLength();
        if (length == 0) {
            field->SetSelection(0, 0, false);
        } else {
            // The start is brought into the text first, then the end is kept at or after it. With
            // a length of 10, a stored 4 to 25 gives 4 to 10, and 12 to 8 gives an empty selection
            // at 10.
            long start
                = state.titleSelStart < 0 ? 0 : (state.titleSelStart > length ? length : state.titleSelStart);
            long end = state.titleSelEnd < start ? start
                                                 : (state.titleSelEnd > length ? length : state.titleSelEnd);
            field->SetSelection(start, end, false);
        }
        field->PurgeUndo();
    }
    if (itsPanes.pageArea)
        itsPanes.pageArea->InvalidateFrame();
    // Comes after the body and title are filled, so that filling them does not count as an edit.
    SetDirty(false);

    // The focus, remembered by the window as its target.
    CBureaucrat* target = this;
    if (titleFocus && itsPanes.title)
        target = itsPanes.title;
    else if (curPage)
        target = itsBody;
    // Remembered even while the window is hidden; only a visible window gets the focus at once.
    itsTargetView = target;
    if (itsWindow && itsWindow->IsVisible())
        target->BecomeTarget(true);
}

// Puts the line holding the offset at the top of the body. Stepping one pixel up from the line's
// bottom lands inside the line, and dividing by the vertical scale gives scroll units: a bottom of
// 36 at scale 12 gives 35 / 12 = 2.
void CEditDoc::ScrollBodyToOffset(long offset)
{
    auto* scroll = itsPanes.bodyScrollPane;
    if (!itsBody || !scroll)
        return;
    Point32 at {};
    itsBody->PointAtOffset(offset, at); // the bottom of the offset's line
    short hScale = 1, vScale = 1;
    itsBody->GetScales(hScale, vScale);
    Point32 position {};
    position.v = vScale > 0 ? (at.v - 1) / vScale : 0;
    if (offset == 0 || position.v < 0)
        position.v = 0;
    itsBody->ScrollToPosition(position, false);
}

// The reverse of ScrollBodyToOffset: the scroll position is turned into pixels, plus one to land
// inside the top line. Position 2 at scale 12 gives 25.
long CEditDoc::FirstVisibleOffset()
{
    if (!itsBody)
        return 0;
    Point32 position {};
    itsBody->GetPosition(position);
    short hScale = 1, vScale = 1;
    itsBody->GetScales(hScale, vScale);
    Point32 top {};
    top.v = position.v * vScale + 1;
    return itsBody->OffsetAtPoint(top);
}

// Starts from the page's stored state, so that a page shown without text keeps its earlier body
// selection and scroll offset while the title's part is renewed. LoadPage reads all of it back.
void CEditDoc::UpdateSelectionFromText()
{
    if (!curPage || !itsBody)
        return;
    PageViewState state;
    curPage->GetViewState(state);
    long start = 0, end = 0;
    if (textShown) {
        itsBody->GetSelectionRange(start, end);
        state.bodySelStart = int32_t(start);
        state.bodySelEnd = int32_t(end);
        state.topOffset = int32_t(FirstVisibleOffset());
        state.caretShown = start == end ? 1 : 0;
    }
    if (CSteText* field = itsPanes.title) {
        field->GetSelectionRange(start, end);
        state.titleSelStart = int32_t(start);
        state.titleSelEnd = int32_t(end);
        state.titleActive = itsTargetView == field ? 1 : 0;
    }
    curPage->SetViewState(state);
}

// Called for each change in the title field, so it compares length and bytes first and renames
// only when the name really differs. Equal lengths are established before memcmp runs.
void CEditDoc::StoreTitle()
{
    CSteText* field = itsPanes.title;
    if (!field || !curPage)
        return;
    Str255 name {};
    CHeadText::GetTitle(field, name);
    Str255 old {};
    curPage->GetName(old);
    if (old[0] != name[0] || std::memcmp(old + 1, name + 1, name[0]) != 0)
        curPage->SetName(name);
}

// Returns true when no text is shown, since there is nothing to write, and false when the page
// refuses the text. While text is shown the caller must have a current page, because curPage is
// used without a test.
bool CEditDoc::StorePage()
{
    if (!itsBody || !textShown)
        return true;
    // A page that became read-only after the edit (its file held by another writer) keeps it.
    if (curPage->IsReadOnly())
        return false;
    Handle rulerTabs = itsBody->GetTabStops();
    if (savedTabs)
        DisposeHandle(savedTabs);
    savedTabs = CopyOf(rulerTabs);
    curPage->Touch();
    CFlavoredTextWithTabs text(itsBody->MakeFlavoredText(), rulerTabs);
    text.SetLineEnding(lineEnding);
    if (!curPage->SetContentFromFlavors(&text))
        return false;
    // New content can change where the page belongs in a sorted topic, so it is placed again once
    // the content is in.
    if (CDBTopic* topic = curPage->GetParent(); topic && topic->IsSorted())
        topic->ResortEntry(topic->IndexOfEntry(curPage));
    return true;
}

// With no saved list the tab stops count as changed; otherwise the body's are compared byte by
// byte with the copy LoadPage or StorePage kept.
bool CEditDoc::TabStopsChanged() const
{
    return !savedTabs || !SameHandles(savedTabs, itsBody ? itsBody->GetTabStops() : nullptr);
}

void CEditDoc::ReloadExternalPage()
{
    if (!FW_CHECK(dynamic_cast<CDBPageFileAlias*>(curPage), "fileAlias"))
        return;
    // Stays 1 for a page without edits, which is therefore reloaded without asking.
    short answer = 1;
    if (IsDirty()) {
        fw::SetArrowCursor();
        Str255 name;
        curPage->GetName(name);
        const unsigned char empty[1] = { 0 };
        ParamText(name, empty, empty, empty);
        answer = StandardAlert(kAlertNoteAlert, nullptr, kFileChangedMessage, 0, kReloadButton, kCancelButton,
            kKeepEditsButton, 1, 2);
    }
    // The view state is saved before the reload because LoadPage restores the selection and scroll
    // from it. Answer 2 does nothing, leaving the edits unsaved and the document dirty.
    if (answer == 1) {
        UpdateSelectionFromText();
        SetDirty(false);
        LoadPage();
    } else if (answer == 3) {
        CommitPage(false);
    }
}
