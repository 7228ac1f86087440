// Finding and replacing in a document: the search through the current page, topic or database
// (or the entry names only) with the application's find state, collecting matching pages as
// aliases, replacing the selection or every hit of the body, the find sheet and the find
// options pop-up.
#include "app/AppGlobals.h"
#include "app/DocButtons.h"
#include "app/EditDoc.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/FindDialog.h"
#include "framework/Bartender.h"
#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "framework/KeyTests.h"
#include "framework/ToolboxCalls.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/text/pstring.h"
#include "textengine/editing/undo.h"
#include "textengine/instance/instance.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/SteText.h"
#include "views/TextSearch.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

enum : long {
    cmdFind = 1006,
    cmdFindNext = 1007,
    cmdReplace = 1009,
    cmdReplaceAndFindNext = 1010,
    cmdReplaceAll = 1011,
    cmdFindPrevious = 1061,
    cmdFindFromButton = 3010,
    cmdFindOptionsPopUp = 3039,
};

constexpr short kFindOptionsMenu = 5000;
constexpr short kOptionsMenuItemUnderMouse = 9;
// Items 1 to 4 are the scopes in the order of their values; ChooseFindOption and FindOptionsPopup
// both depend on these positions.
constexpr short kMatchCaseMenuItem = 6, kWholeWordMenuItem = 7, kOpenDialogMenuItem = 9,
                kFindNextMenuItem = 10;
constexpr CharParameter kBullet = 0xA5;
// The search loop looks for a cancel key on its passes 0, 64, 128 and so on, with topics counted
// as well as pages.
constexpr int kEntriesBetweenCancelChecks = 64;
constexpr short kTextFileKind = 2, kWebPageFileKind = 5;

// Where a search stands: an entry, its name or its body, and the offset (-1: the end).
struct FindCursor {
    CDBEntry* entry = nullptr;
    bool inTitle = false;
    // The -1 lets a cursor name the end of a text that has not been loaded yet; searchText
    // replaces it with the real length.
    long offset = 0;
};

enum class FindEnd { hit, endOfScope, cancelled };

// Climbs from the entry itself, so a topic counts as within itself. A null entry or a null topic
// gives false.
bool IsWithin(const CDBEntry* entry, const CDBTopic* topic)
{
    for (const CDBEntry* e = entry; e; e = e->GetParent())
        if (e == topic)
            return true;
    return false;
}

// Command-period waiting in the event queue (taken out of it); other keys stay.
bool CancelRequested()
{
    EventRecord event;
    // EventAvail only looks; GetNextEvent with the same mask then removes the event that was
    // tested.
    if (!EventAvail(keyDownMask | autoKeyMask, &event) || !IsCancelKeyEvent(event))
        return false;
    GetNextEvent(keyDownMask | autoKeyMask, &event);
    return true;
}

// A body text as a text pane would hold it: Unicode text goes through a scratch engine, so
// that the offsets of a hit are those of the page once it is shown.
Handle EngineTextOf(CFlavoredText& getter)
{
    SteInstance* scratch = NewScratchInstance();
    Handle text = nullptr;
    try {
        RaiseOnOSErr(InsertFlavoredIntoText(getter, 0, false, false, nullptr, scratch));
        // The result is a handle of its own because the engine's text goes away with the scratch
        // instance. The caller disposes it.
        text = NewHandleOrThrow(scratch->textLength);
        BlockMoveData(SteTextOf(scratch), *text, scratch->textLength);
    } catch (...) {
        SteDispose(scratch);
        throw;
    }
    SteDispose(scratch);
    return text;
}

void CopyPString(Str255 to, ConstStr255Param from) { qb::text::PStrCopy(to, from); }

} // namespace

// ---- The find sheet ----

void CEditDoc::OpenFindDialog()
{
    // With the scope topic forgotten, the next search in a topic takes the topic that is current
    // then.
    findWrapped = false;
    findScopeTopic = nullptr;
    // There is one dialog per document: while findDialog is set, a further call only brings its
    // window forward.
    if (!findDialog) {
        FindDialogTarget target;
        target.state = &gFindSettings;
        target.prefs = gPrefFile ? &gPrefFile->settings : nullptr;
        target.closed = [this](bool findAgain) { FindDialogClosed(findAgain); };
        auto* dialog = new CDlogFind;
        try {
            dialog->Init(this, itsWindow, target);
        } catch (...) {
            delete dialog;
            throw;
        }
        // Set only once Init has succeeded. After a failure the pointer is still null, and the
        // next call builds a new dialog.
        findDialog = dialog;
        dialog->StartModeless();
    }
    if (CWindow* sheet = findDialog->GetWindow())
        sheet->Select();
}

void CEditDoc::FindDialogClosed(bool findAgain)
{
    // Cleared before anything else, so that neither the search below nor a later Find command
    // reaches the closed dialog. When the dialog asks for a search, it runs forwards from the
    // start of the scope, not from the selection.
    findDialog = nullptr;
    findWrapped = false;
    if (gPrefFile) {
        gPrefFile->settings.findScope = gFindSettings.findScope;
        gPrefFile->settings.findMatchCase = gFindSettings.matchCase;
        gPrefFile->settings.findWholeWords = gFindSettings.wholeWord;
    }
    if (findAgain)
        FindNext(true, false);
}

void CEditDoc::SetFindString(ConstStr255Param text, bool replace)
{
    CopyPString(replace ? gFindSettings.replaceString : gFindSettings.findString, text);
    // A miss of the old string must not send the first search for the new one back to the start of
    // the scope.
    findWrapped = false;
}

// ---- Texts ----

CGeneralText* CEditDoc::GetTitleField() const { return itsPanes.title; }

// The caller disposes the result only when isCopy is set; otherwise it is the live text of a pane.
// Null means there is nothing to search, and searchText passes over the entry. Encrypted names and
// bodies have their key required before they are read.
Handle CEditDoc::GetEntryText(CDBEntry* entry, bool title, bool& isCopy)
{
    isCopy = false;
    if (!entry)
        return nullptr;
    if (entry == curPage) {
        if (title) {
            // Without a title field the code goes on below and takes the name from the entry.
            if (CGeneralText* field = GetTitleField())
                return field->GetTextHandle();
        } else {
            // The pane's own text is searched, so that the offsets fit what is on screen. There is
            // no fallback to the stored body while the text is not shown.
            return itsBody && textShown ? itsBody->GetTextHandle() : nullptr;
        }
    }
    if (title) {
        CDBTopic* parent = entry->GetParent();
        // A name depends on the key of the topic that holds it, while the body further down
        // depends on the page's own key.
        if (parent && parent->IsEncrypted() && !parent->IsKeyAvailable())
            parent->RequireKey();
        Str255 name;
        entry->GetName(name);
        Handle h = NewHandleOrThrow(name[0]);
        BlockMoveData(name + 1, *h, name[0]);
        isCopy = true;
        return h;
    }
    auto* page = dynamic_cast<CDBPage*>(entry);
    if (!page || page->IsBroken())
        return nullptr;
    const short kind = page->GetFileKind();
    if (kind != kTextFileKind && kind != kWebPageFileKind)
        return nullptr; // pictures and movies have no text to search
    if (page->IsEncrypted() && !page->IsKeyAvailable())
        page->RequireKey();
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    if (!getter)
        return nullptr;
    if (getter->IsUnicode()) {
        isCopy = true;
        return EngineTextOf(*getter);
    }
    bool copied = false;
    Handle h = getter->GetTextHandle(&copied);
    if (!h)
        return nullptr;
    // The line endings are changed in place below, which must not happen to a handle the getter
    // still owns.
    if (!copied)
        CopyHandleOrThrow(&h);
    isCopy = true;
    // Line breaks become CR as in the body; text without LF has no other break to change.
    if (std::memchr(*h, '\n', size_t(GetHandleSize(h))))
        ConvertLineEndings(h, false, kLineEndingCR);
    return h;
}

// ---- Finding ----

bool CEditDoc::FindNext(bool fromStart, bool backwards)
{
    // The search walks the tree depth first: search goes down into topics, nextEntry moves to a
    // sibling or climbs, and searchText tests one text. Going backwards mirrors the whole order,
    // with last entries first and a page's body before its name.
    FindSettings& find = gFindSettings;
    if (find.findString[0] == 0 || !shownDataBase)
        return false;
    // A scope outside the known range, as settings might hold, is treated as the current page.
    const int16_t scope = find.findScope >= kFindInPage && find.findScope <= kFindInNames
        ? find.findScope
        : int16_t(kFindInPage);
    // The scope topic is kept while the current topic lies within it. A hit in a subtopic makes
    // that subtopic current, and without this the next search would be narrowed to it.
    if (scope == kFindInTopic && (!findScopeTopic || !curTopic || !IsWithin(curTopic, findScopeTopic)))
        findScopeTopic = curTopic ? curTopic : shownDataBase;
    // Only a search from the start of the scope collects; Find Next and Replace All pass false and
    // step from hit to hit.
    const bool collect = fromStart && find.collectHits;

    // Moves a cursor to the next entry of the scope; false at its end.
    auto nextEntry = [&](FindCursor& at) {
        CDBEntry* e = at.entry;
        for (;;) {
            // Tested again after each climb, so the walk ends at the scope topic and never reaches
            // its siblings.
            if (scope == kFindInTopic && e == findScopeTopic)
                return false;
            CDBTopic* parent = e->GetParent();
            if (!parent)
                return false;
            // Positions count from 1. Forwards from entry 3 of 3, the test 3 < 3 fails, so the
            // walk climbs to the parent and tries the entry after that one; from entry 2 it simply
            // takes entry 3.
            const int16_t index = parent->IndexOfEntry(e);
            if (!backwards && index < parent->GetNumEntries()) {
                e = parent->GetEntry(int16_t(index + 1));
                break;
            }
            if (backwards && index > 1) {
                e = parent->GetEntry(int16_t(index - 1));
                break;
            }
            fw::SetWatchCursor();
            e = parent;
        }
        at.entry = e;
        // A new page is entered at its name when going forwards and at the end of its body when
        // going backwards; a search of names stays with names in both directions.
        at.inTitle = scope == kFindInNames || !backwards;
        at.offset = backwards ? -1 : 0;
        return true;
    };

    // Searches one text of a page from the cursor's offset.
    auto searchText = [&](CDBPage* page, const FindCursor& at, long& start, long& end) {
        bool isCopy = false;
        Handle text = GetEntryText(page, at.inTitle, isCopy);
        if (!text)
            return false; // a page without text is passed over
        const long length = GetHandleSize(text);
        // A stored offset may lie beyond a text that has become shorter: offset 40 in a text of 25
        // bytes starts at 25.
        const long from = at.offset < 0 ? length : std::min(at.offset, length);
        // FindTextMatch works on a plain pointer into the block, so the block must not move
        // meanwhile.
        HLock(text);
        const bool found = FindTextMatch(*text, length, from, find.findString, find.matchCase, find.wholeWord,
            find.anyWord, start, end, backwards);
        HUnlock(text);
        if (isCopy)
            DisposeHandle(text);
        return found;
    };

    // Runs the search from the cursor; a hit is shown, or collected into `collecting`.
    auto search = [&](FindCursor at, CDBTopic* collecting, int& collected) {
        int entries = 0;
        for (;;) {
            if (entries++ % kEntriesBetweenCancelChecks == 0 && CancelRequested())
                return FindEnd::cancelled;
            if (auto* topic = dynamic_cast<CDBTopic*>(at.entry)) {
                // The topic being filled is not entered. When the search database itself is
                // searched, the new aliases would otherwise be found in turn and add further
                // aliases. An empty topic is stepped over by nextEntry.
                if (scope != kFindInPage && topic->GetNumEntries() > 0 && topic != collecting) {
                    at.entry = topic->GetEntry(backwards ? topic->GetNumEntries() : int16_t(1));
                    at.inTitle = scope == kFindInNames || !backwards;
                    at.offset = backwards ? -1 : 0;
                    continue;
                }
            } else if (auto* page = dynamic_cast<CDBPage*>(at.entry)) {
                for (;;) {
                    long start = 0, end = 0;
                    if (searchText(page, at, start, end)) {
                        if (!collecting) {
                            ShowFindHit(page, at.inTitle, start, end);
                            return FindEnd::hit;
                        }
                        // The alias goes to the end of the results, and the break leaves the page,
                        // so a page with hits in both name and body is listed once.
                        collecting->NewPage(
                            collecting->GetNumEntries(), page, nullptr, nullptr, kCreateAlias);
                        ++collected;
                        break;
                    }
                    // Ends the page after its second text. Forwards, the name (true) differs from
                    // backwards (false), so the body follows; there both are false and the page is
                    // done. Backwards, the body comes first and the name ends it.
                    if (scope == kFindInPage || scope == kFindInNames || at.inTitle == backwards)
                        break;
                    // The other text of the page: the body after the name, the name before it.
                    at.inTitle = backwards;
                    at.offset = backwards ? -1 : 0;
                }
            }
            if (scope == kFindInPage || !nextEntry(at))
                return FindEnd::endOfScope;
        }
    };

    // For the scopes wider than a topic the cursor is the database itself, and search goes down
    // from there. The page scope starts in the body, since it leaves names out.
    auto startOfScope = [&] {
        FindCursor at;
        if (scope == kFindInTopic) {
            CDBTopic* topic = findScopeTopic;
            const int16_t n = topic->GetNumEntries();
            // An empty topic stands for itself: search finds nothing to enter, and nextEntry stops
            // at once.
            at.entry = n == 0 ? topic : topic->GetEntry(backwards ? n : int16_t(1));
        } else if (scope == kFindInPage) {
            at.entry = curPage ? static_cast<CDBEntry*>(curPage) : curTopic;
        } else {
            at.entry = shownDataBase;
        }
        at.inTitle = scope == kFindInNames || (scope != kFindInPage && !backwards);
        at.offset = backwards ? -1 : 0;
        return at;
    };

    // Gives the place from which Find Next continues: the selection in the name or the body of the
    // current page, or the current topic when no page is open.
    auto afterSelection = [&] {
        FindCursor at;
        at.entry = curPage ? static_cast<CDBEntry*>(curPage) : curTopic;
        if (!at.entry)
            at.entry = shownDataBase;
        // Without a title field the page's stored state says whether its name had the focus.
        CGeneralText* titleField = GetTitleField();
        PageViewState state;
        if (curPage)
            curPage->GetViewState(state);
        // The page scope overrides this below and uses the body even when the name has the focus.
        const bool titleTarget = titleField ? gTarget == titleField : curPage && state.titleActive;
        at.inTitle = (titleTarget || scope == kFindInNames) && scope != kFindInPage;
        long start = 0, end = 0;
        if (at.inTitle && titleField) {
            titleField->GetSelectionRange(start, end);
        } else if (at.inTitle && curPage) {
            start = state.titleSelStart;
            end = state.titleSelEnd;
        } else if (!at.inTitle && itsBody && curPage) {
            itsBody->GetSelectionRange(start, end);
        }
        // With bytes 10 to 15 selected, a forward search starts at 15 and a backward one at 10, so
        // the hit just shown is not found again.
        at.offset = backwards ? start : end;
        return at;
    };

    // Runs at most twice. The second pass happens only when the search before this one had also
    // ended without a hit.
    for (bool again = false;; again = true) {
        CDBTopic* collecting = nullptr;
        int collected = 0;
        if (collect) {
            // The results go into a new topic named after the find string, at the end of the
            // search database. Without that database nothing is searched.
            CDataBase* results = theSearchDataBase;
            collecting = results
                ? results->NewTopic(results->GetNumEntries(), nullptr, find.findString, false)
                : nullptr;
            if (!collecting)
                return false;
        }
        const FindEnd end
            = search(fromStart || again ? startOfScope() : afterSelection(), collecting, collected);
        if (end == FindEnd::hit) {
            findWrapped = false;
            return true;
        }
        if (end == FindEnd::cancelled) {
            fw::Beep(1);
            return false;
        }
        if (collect) {
            ShowDatabase(theSearchDataBase);
            if (collected == 0)
                fw::Beep(1);
            return collected > 0;
        }
        // The first miss after the selection beeps and sets findWrapped. The next call searches
        // from the selection again, misses, clears the flag and goes round once more from the
        // start of the scope. A hit there is shown; a miss beeps and sets the flag again.
        if (findWrapped && !again && !fromStart) {
            findWrapped = false; // once more, from the start of the scope
            continue;
        }
        findWrapped = true;
        fw::Beep(1);
        return false;
    }
}

void CEditDoc::ShowFindHit(CDBPage* page, bool inTitle, long start, long end)
{
    // Stored before the page is opened, so the hit is already part of its view state when
    // GoToEntry shows it. For a name without a title field, afterSelection reads the place from
    // that state.
    page->SetViewStatePart(int32_t(start), int32_t(end), inTitle);
    if (page != curPage) {
        GoToEntry(page, true, false, true);
        // If the document did not move to the page, the panes still show another one, and the
        // offsets would select the wrong text there.
        if (page != curPage)
            return;
    }
    if (inTitle) {
        if (CGeneralText* field = GetTitleField()) {
            field->BecomeTarget(true);
            field->SetSelection(start, end, true);
        }
        return;
    }
    if (!itsBody)
        return;
    itsBody->BecomeTarget(true);
    itsBody->SetSelection(start, end, true);
    itsBody->ScrollToSelection();
}

// ---- Replacing ----

bool CEditDoc::BodyTakesReplacements() const
{
    // Guards both replace methods and their menu commands. The page and the note file must each be
    // writable, and the body must be showing editable text.
    return itsBody && curPage && textShown && itsBody->IsEditable() && !curPage->IsReadOnly()
        && !IsNoteFileReadOnly();
}

// Replaces whatever is selected in the body, whether or not a search put the selection there. An
// empty selection changes nothing, so the replacement is never merely inserted.
void CEditDoc::ReplaceSelection()
{
    if (!BodyTakesReplacements())
        return;
    long start = 0, end = 0;
    itsBody->GetSelectionRange(start, end);
    if (start == end)
        return;
    const ConstStr255Param with = gFindSettings.replaceString;
    // The first byte of the Pascal string is its length, and the text follows it.
    itsBody->ReplaceRange(start, end, with + 1, with[0], nullptr, false); // undoable on its own
}

// Repeats FindNext from the top of the body until it answers false, which a cancel key also brings
// about; replacements made by then stay.
void CEditDoc::ReplaceAll()
{
    if (!BodyTakesReplacements())
        return;
    FindSettings& find = gFindSettings;
    const int16_t scope = find.findScope;
    // FindNext reads its scope from the shared settings, so the scope is changed there for the
    // duration and put back on both ways out.
    find.findScope = kFindInPage;
    // With the flag clear, the miss that ends the loop cannot turn into a second pass over text
    // already replaced.
    findWrapped = false;
    long oldStart = 0, oldEnd = 0;
    itsBody->GetSelectionRange(oldStart, oldEnd);
    itsBody->SetSelection(0, 0, false);
    // The first replacement and the ones that continue it undo as one step.
    long replaced = 0, last = 0;
    try {
        while (FindNext(false, false)) {
            long start = 0, end = 0;
            // FindNext reports a hit only through the selection that ShowFindHit made, so the
            // range is read back from the body.
            itsBody->GetSelectionRange(start, end);
            const long length = find.replaceString[0];
            itsBody->ReplaceRange(start, end, find.replaceString + 1, length, nullptr, replaced > 0);
            ++replaced;
            // The search goes on after the inserted text, which may hold the find string.
            last = start + length;
            // Replacing "a" by "aa" in "aba": the hit 0 to 1 gives "aaba" and last is 2; the next
            // hit, 3 to 4, gives "aabaa" and last is 5, where the search ends.
            itsBody->SetSelection(last, last, false);
        }
    } catch (...) {
        find.findScope = scope;
        throw;
    }
    find.findScope = scope;
    if (replaced == 0) {
        // The search had moved the selection to the top; without a replacement the user's own
        // comes back.
        itsBody->SetSelection(oldStart, oldEnd, true);
        return;
    }
    itsBody->SetSelection(last, last, true);
    itsBody->ScrollToSelection();
}

// ---- The find options pop-up ----

void CEditDoc::FindOptionsPopup(Point buttonTopLeft)
{
    MenuHandle menu = GetMenu(kFindOptionsMenu);
    RaiseOnNilResource(reinterpret_cast<Handle>(menu));
    InsertMenu(menu, -1);
    const short items = CountMenuItems(menu);
    // Marks from an earlier use are cleared, so that only the present scope carries a bullet.
    for (short i = 1; i <= items; ++i)
        SetItemMark(menu, i, 0);
    // Scope values count from 0 and items from 1: scope 2 marks item 3, and ChooseFindOption turns
    // item 3 back into scope 2.
    SetItemMark(menu, short(gFindSettings.findScope + 1), kBullet);
    CheckMenuItem(menu, kMatchCaseMenuItem, gFindSettings.matchCase != 0);
    CheckMenuItem(menu, kWholeWordMenuItem, gFindSettings.wholeWord != 0);
    CalcMenuSize(menu);
    // Centres the menu near the button: with the button's left edge at 200 and a menu 100 wide,
    // the left side is 200 - 50 + 6 = 156.
    const long chosen = PopUpMenuSelect(menu, short(buttonTopLeft.v + 1),
        short(buttonTopLeft.h - GetMenuWidth(menu) / 2 + 6), kOptionsMenuItemUnderMouse);
    DeleteMenu(kFindOptionsMenu);
    DisposeMenu(menu);
    // The low word of the result is the item. It is 0 when the menu is left without a choice, and
    // then no option changes.
    ChooseFindOption(short(chosen & 0xFFFF));
}

void CEditDoc::ChooseFindOption(short item)
{
    FindSettings& find = gFindSettings;
    if (item >= 1 && item <= 4)
        find.findScope = int16_t(item - 1);
    else if (item == kMatchCaseMenuItem)
        find.matchCase = find.matchCase ? 0 : 1;
    else if (item == kWholeWordMenuItem)
        find.wholeWord = find.wholeWord ? 0 : 1;
    else if (item == kOpenDialogMenuItem)
        OpenFindDialog();
    else if (item == kFindNextMenuItem)
        FindNext(false, false);
    // The settings are copied after the choice has been carried out, so the preferences agree with
    // what the next search uses.
    if (gPrefFile) {
        gPrefFile->settings.findScope = find.findScope;
        gPrefFile->settings.findMatchCase = find.matchCase;
        gPrefFile->settings.findWholeWords = find.wholeWord;
    }
}

// ---- Commands ----

bool CEditDoc::HandleFindCommand(long command)
{
    // True means the command belongs to this group, not that it succeeded; a search without a hit
    // also answers true.
    switch (command) {
    case cmdFind:
    case cmdFindFromButton:
        OpenFindDialog();
        return true;
    case cmdFindNext:
    case cmdFindPrevious:
        FindNext(false, command == cmdFindPrevious);
        return true;
    case cmdReplace:
    case cmdReplaceAndFindNext:
        ReplaceSelection();
        if (command == cmdReplaceAndFindNext)
            FindNext(false, false);
        return true;
    case cmdReplaceAll:
        ReplaceAll();
        return true;
    case cmdFindOptionsPopUp: {
        Point topLeft { 0, 0 };
        if (CPane* button = itsPanes.findButton) {
            Rect32 frame;
            button->GetFrameRect(frame);
            Rect global;
            button->FrameToGlobalRect(frame, global);
            topLeft.v = global.top;
            topLeft.h = global.left;
        }
        FindOptionsPopup(topLeft);
        return true;
    }
    default:
        return false;
    }
}

void CEditDoc::EnableFindCommands()
{
    CBartender* bar = gMenuBar;
    if (!bar)
        return;
    const bool findString = gFindSettings.findString[0] != 0;
    // Replacing touches only the body, so it is turned off while the scope is names only. It also
    // needs a find string, even for replacing the selection.
    const bool replacing = findString && gFindSettings.findScope != kFindInNames && BodyTakesReplacements();
    auto enable = [bar](long command, bool on) {
        if (on)
            bar->EnableCommand(command);
        else
            bar->DisableCommand(command);
    };
    for (long command : { long(cmdFind), long(cmdFindFromButton), long(cmdFindOptionsPopUp) })
        enable(command, true);
    for (long command : { long(cmdFindNext), long(cmdFindPrevious) })
        enable(command, findString);
    for (long command : { long(cmdReplace), long(cmdReplaceAndFindNext), long(cmdReplaceAll) })
        enable(command, replacing);
}
