/*
 * Runs an incremental search of the body from a small text field. Taking the focus records the
 * search start in BecomeTarget; each typed key or clipboard command then changes the field first
 * and calls SearchBody, which copies the text into `searched` and scans the body. FindAdjacentHit
 * reuses that copy from the body's selection, and both pass their outcome to TakeResult. Losing
 * the focus, Return, the arrows and Escape all lead to EndSearch, which clears the field and the
 * copy.
 */
#include "app/SearchText.h"

#include "app/AppGlobals.h"
#include "app/BodyText.h"
#include "framework/Application.h"
#include "framework/ToolboxCalls.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "views/TextSearch.h"

#include <cstring>

namespace {

constexpr long kSearchViewID = FourCC("ShTx");
constexpr uint8_t kSKeyCode = 1;

bool IsArrowCharacter(char c) { return uint8_t(c) >= 28 && uint8_t(c) <= 31; }

} // namespace

void CSearchText::Init(CBodyText* body)
{
    const Rect inset { kSearchFieldInsetV, kSearchFieldInsetH, -kSearchFieldInsetV, -kSearchFieldInsetH };
    ChangeSizeBy(inset, false);
    AdjustEngineRects();
    RecalcScrollUnits();
    SetRedrawAllOnResize(true);
    itsBody = body;
    searched[0] = 0;
    SetViewID(kSearchViewID);
}

void CSearchText::RecalcScrollUnits()
{
    CSteText::RecalcScrollUnits();
    if (!itsEngine)
        return;
    Point32 first {}, last {};
    PointAtOffset(0, first);
    PointAtOffset(GetTextLength(), last);
    Rect32 bounds;
    GetBounds(bounds);
    // The width is the distance between the first and last text positions plus one: positions 4
    // and 104 give 101.
    bounds.right = bounds.left + (last.h - first.h) + 1;
    SetBounds(bounds);
}

void CSearchText::RouteClick(MouseInfo* info)
{
    if (info->button == 1 && gTarget != this) {
        BecomeTarget(true);
        return;
    }
    CSteText::RouteClick(info);
}

void CSearchText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    const int32_t modifiers = event ? event->modifiers : 0;
    if ((modifiers & controlKey) && keyCode == kSKeyCode)
        return; // the field has the focus already
    switch (uint8_t(character)) {
    case 3:
    case 13:
        EndSearch();
        return;
    case 28:
    case 29:
    case 30:
    case 31: {
        CBodyText* body = itsBody;
        // The search ends first so that the body has the focus back when the arrow key reaches it
        // and moves on from the hit.
        EndSearch();
        if (body)
            body->HandleKeyDown(character, keyCode, event);
        return;
    }
    case 5:
        if (itsSupervisor)
            itsSupervisor->HandleKeyDown(character, keyCode, event);
        return;
    case 9:
        FindAdjacentHit((modifiers & shiftKey) != 0);
        return;
    case 27:
        if (keyCode == kEscapeKeyCode)
            CancelSearch();
        return; // the keypad's Clear key
    default:
        CSteText::HandleKeyDown(character, keyCode, event);
    }
}

void CSearchText::HandleTypedKey(char character, int32_t modifiers)
{
    CSteText::HandleTypedKey(character, modifiers);
    if (!IsArrowCharacter(character))
        SearchBody();
}

void CSearchText::DoClipboardCommand(long command)
{
    CSteText::DoClipboardCommand(command);
    // A command that leaves the text as it was, such as a copy, costs nothing: SearchBody returns
    // when the text equals the last one searched.
    SearchBody();
}

bool CSearchText::BecomeTarget(bool become)
{
    // Read before the inherited call, which can change gTarget.
    const bool wasTarget = gTarget == this;
    if (!CSteText::BecomeTarget(become))
        return false;
    if (become) {
        if (wasTarget)
            return true; // a search under way keeps its start
        long end = 0;
        if (itsBody)
            itsBody->GetSelectionRange(searchStart, end);
        beeped = false;
    } else {
        EndSearch();
    }
    return true;
}

void CSearchText::SearchBody()
{
    const long length = GetTextLength();
    // The search string is a Str255 with its length in the first byte, so 255 bytes is the most it
    // can hold; a longer text leaves the last search standing.
    if (length >= 256)
        return;
    Handle text = GetTextHandle();
    if (length == searched[0] && (length == 0 || std::memcmp(*text, searched + 1, size_t(length)) == 0))
        return;
    searched[0] = uint8_t(length);
    std::memcpy(searched + 1, *text, size_t(length));
    if (!itsBody)
        return;
    Handle body = itsBody->GetTextHandle();
    if (!body)
        return;
    long start = 0, end = 0;
    // The search gets a raw pointer into the handle's block, which must not move until the search
    // returns.
    HLock(body);
    // Each search starts again at searchStart, not at the current hit, so a longer word can stay
    // on the same hit and a shortened one can return to an earlier hit.
    const bool found = FindTextMatch(*body, itsBody->GetTextLength(), searchStart, searched,
        gFindSettings.matchCase != 0, false, false, start, end, false);
    HUnlock(body);
    TakeResult(found, start, end);
}

void CSearchText::FindAdjacentHit(bool backwards)
{
    if (!itsBody || searched[0] == 0)
        return;
    Handle body = itsBody->GetTextHandle();
    if (!body)
        return;
    long selStart = 0, selEnd = 0;
    itsBody->GetSelectionRange(selStart, selEnd);
    // With "cat" selected at 10 to 13, forwards starts at 13 and backwards at 10. A caret at 2
    // gives -1 backwards, which counts as a miss without a search.
    const long from = backwards ? selEnd - searched[0] : selEnd;
    long start = 0, end = 0;
    bool found = false;
    if (from >= 0) {
        HLock(body);
        found = FindTextMatch(*body, itsBody->GetTextLength(), from, searched, gFindSettings.matchCase != 0,
            false, false, start, end, backwards);
        HUnlock(body);
    }
    TakeResult(found, start, end);
}

void CSearchText::TakeResult(bool found, long start, long end)
{
    if (found) {
        ShowHitInBody(true, start, end);
        beeped = false;
    } else if (!beeped) {
        fw::Beep(1);
        beeped = true;
    }
}

void CSearchText::EndSearch()
{
    // The test keeps a call made while another view has the focus from pulling it to the body.
    if (gTarget == this && itsBody)
        itsBody->BecomeTarget(true);
    ShowHitInBody(false, 0, 0);
    if (GetTextLength() > 0)
        SetTextBytes("", 0, true);
    // Otherwise a new search for the same single letter would equal the old copy and be skipped by
    // SearchBody.
    searched[0] = 0;
}

void CSearchText::CancelSearch()
{
    if (itsBody) {
        // The body is active only while its caret is put back; the field is active again before
        // EndSearch hands the focus over.
        itsBody->MakeActive();
        itsBody->SetSelection(searchStart, searchStart, true);
        itsBody->ScrollToSelection();
        itsBody->BroadcastSelectionChanged();
        itsBody->MakeInactive();
    }
    MakeActive();
    EndSearch();
}

// The body shows a hit while the field keeps the focus.
void CSearchText::ShowHitInBody(bool show, long start, long end)
{
    if (itsBody)
        itsBody->ShowSearchHit(show, start, end);
}
