/*
 * Takes drags dropped on the window's page and database buttons and turns them into document work:
 * new pages, one print job, or entries moved, copied or aliased into a database. The code relies
 * on an order of calls: BeginDrop sets up state, DropItem runs for each item, and DropDone or
 * EndDrop finishes and clears that state. A page button picks its behaviour by view ID, while a
 * database button works from the action that GetDropAction stored. Database buttons also time a
 * resting drag and send their own command to open.
 */
#include "app/DocButtons.h"

#include "app/EditDoc.h"
#include "browser/Browser.h"
#include "database/DataBase.h"
#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "framework/Bureaucrat.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "textpanes/DragFlavors.h"
#include "views/DragDrop.h"
#include "views/DragDropHandler.h"
#include "views/DragHelpers.h"

#include <memory>

namespace {

constexpr long kPrintDroppedCommand = 6004;

void SendToTarget(CBureaucrat* fallback, long command)
{
    // The current target takes precedence; the fallback serves only when there is none, and a zero
    // command is not sent.
    CBureaucrat* to = gTarget ? gTarget : fallback;
    if (to && command)
        to->HandleCommand(command);
}

} // namespace

// ---- Page buttons ----

void CWindowButton::InitWindowButton(short templateID, CView* enclosure, CBureaucrat* supervisor)
{
    InitFromResource(FourCC("IBut"), templateID, enclosure, supervisor);
}

void CDocButton::InitDocButton(short templateID, CView* enclosure, CEditDoc* document)
{
    InitWindowButton(templateID, enclosure, document);
    itsDocument = document;
}

bool CDocButton::CanAcceptDrag(Point windowPoint)
{
    if (!CIButton::CanAcceptDrag(windowPoint))
        return false;
    if (GetViewID() == kPrintViewID) {
        // Printing acts on the document's selection, so the drag must start in a pane of this same
        // window. A drag without a source view fails the cast and is refused.
        auto* source = dynamic_cast<CPane*>(gDragSourceView);
        return source && source->GetWindow() == GetWindow();
    }
    if (!itsDocument)
        return true;
    CNoteDataBase* notes = itsDocument->GetNoteDataBase();
    return !notes || !notes->GetLocked();
}

short CDocButton::GetDropAction(CDragDropHandler*)
{
    return GetViewID() == kAddPageViewID ? kDropActionCopy : kDropActionMove;
}

short CDocButton::BeginDrop(CDragDropHandler* handler)
{
    CIButton::BeginDrop(handler);
    droppedItems = 0;
    switch (GetViewID()) {
    case kAddPageViewID: {
        if (!itsDocument)
            return kDropRefused;
        SInt16 now = 0, up = 0;
        DragGetModifiers(handler ? handler->theDrag : nullptr, &now, nullptr, &up);
        // Option counts if it is down now or was down when the mouse was released. The result is
        // kept because DropItem needs it later for each item.
        optionAtDrop = ((now | up) & optionKey) != 0;
        return kDropDeliverItems;
    }
    case kDeletePageViewID:
        // The source finishes the drag as a move (the browser moves its entries to the trash).
        return kDropMoveOntoSource;
    case kPrintViewID:
        return itsDocument ? kDropDeliverItems : kDropRefused;
    default:
        return kDropRefused;
    }
}

void CDocButton::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (!itsDocument)
        return;
    if (GetViewID() == kPrintViewID) {
        ++droppedItems;
        return;
    }
    DragRef drag = handler ? handler->theDrag : nullptr;
    if (GetViewID() != kAddPageViewID || !drag)
        return;
    std::unique_ptr<CFlavoredText> text(MakeDragFlavoredData(drag, item));
    if (!text)
        return; // an item without text makes no page
    Str255 name;
    DragGetItemName(drag, item, name);
    itsDocument->InsertTextAsPage(text.get(), name, optionAtDrop);
}

void CDocButton::DropDone(CDragDropHandler*)
{
    // The dropped entries are the selection: one job prints them all.
    if (GetViewID() == kPrintViewID && itsDocument && droppedItems > 0)
        itsDocument->HandleCommand(kPrintDroppedCommand);
    droppedItems = 0;
}

// ---- Database buttons ----

void CDocDBButton::InitDBButton(short templateID, CView* enclosure, CEditDoc* document, CDataBase* database)
{
    InitFromResource(FourCC("IBut"), templateID, enclosure, document);
    itsDocument = document;
    itsDataBase = database;
    if (!database)
        SetOptionFlag(false);
}

bool CDocDBButton::FromThisBrowser() const
{
    // Without the browser test, a button with no browser would match a drag from outside the
    // program, since both pointers would be null.
    return itsBrowser && gDragSourceView == static_cast<CView*>(itsBrowser);
}

bool CDocDBButton::CanAcceptDrag(Point windowPoint)
{
    if (!CIButton::CanAcceptDrag(windowPoint) || !itsDataBase || itsDataBase->GetLocked())
        return false;
    // The search results take drags from outside the program or from this window's browser.
    if (itsDataBase->IsSearchResults())
        return !gDragSourceView || FromThisBrowser();
    return true;
}

// Alias wins over move, and move over copy. From this window's browser to an ordinary database, a
// plain drag moves and Option makes it a copy. Search results force an alias, even for outside
// drags, unless the entries come from this browser while it still shows those results and the
// source has not changed.
short CDocDBButton::GetDropAction(CDragDropHandler* handler)
{
    bool move = handler && handler->IsMoveWithinSource();
    bool alias = handler && handler->MakesAlias();
    if (FromThisBrowser() && !move)
        move = (GetCurrentKeyModifiers() & optionKey) == 0;
    if (gDragSourceView)
        alias = false;
    if (itsDataBase && itsDataBase->IsSearchResults()
        && !(FromThisBrowser() && !gDragSourceChanged && itsDataBase->IsShown())) {
        alias = true;
        move = false;
    }
    dropAction = alias ? kDropActionAlias : move ? kDropActionMove : kDropActionCopy;
    return dropAction;
}

short CDocDBButton::BeginDrop(CDragDropHandler* handler)
{
    CIButton::BeginDrop(handler);
    if (!itsDataBase || !itsDocument)
        return kDropRefused;
    // Zero means no action is stored yet; DropItem reads the stored value, so it must be set
    // before items arrive.
    if (!dropAction)
        GetDropAction(handler);
    // Both databases hold their notices until the last item has landed.
    bracketed[0] = itsDataBase;
    // If the shown database is also the button's, it is deferred twice here and released twice in
    // EndDrop.
    bracketed[1] = itsDocument->GetShownDataBase();
    for (CDataBase* db : bracketed)
        if (db)
            db->DeferChanges(true);
    return kDropDeliverItems;
}

void CDocDBButton::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (!itsDataBase || !itsDocument)
        return;
    DBEntryPosition position;
    position.pTopic = itsDataBase;
    // The count is read again for each item, not once per drop.
    position.entryIndex = itsDataBase->GetNumEntries();
    position.mode = kPositionAfterEntry;
    itsDocument->ReceiveDrop(
        handler, item, dropAction == kDropActionMove, dropAction == kDropActionAlias, position);
}

void CDocDBButton::EndDrop()
{
    dropAction = 0;
    // The members are cleared before the brackets close, so a repeated EndDrop releases nothing
    // twice.
    CDataBase* open[2] = { bracketed[0], bracketed[1] };
    bracketed[0] = bracketed[1] = nullptr;
    for (CDataBase* db : open)
        if (db)
            db->DeferChanges(false);
}

void CDocDBButton::DragEntered(CDragDropHandler* handler)
{
    hoverPoint = Point { -1, -1 };
    hoverStart = TickCount();
    CIButton::DragEntered(handler);
}

void CDocDBButton::DragMoved(Point local, CDragDropHandler*)
{
    if (local.h == hoverPoint.h && local.v == hoverPoint.v) {
        // Only a motionless pointer lets the time build up; a move of one pixel restarts it. At 60
        // ticks nothing happens yet, at 61 the database opens.
        if (TickCount() - hoverStart > kSpringTicks)
            SpringOpen();
        return;
    }
    hoverPoint = local;
    hoverStart = TickCount();
}

void CDocDBButton::DragExited(CDragDropHandler* handler) { CIButton::DragExited(handler); }

void CDocDBButton::HandleCommandEvent(long command, EventRecord* event)
{
    // The drag status carries the keys typed during the drag: Space opens the database now.
    if (IsSpaceTypedDuringDrag(command, event)) {
        SpringOpen();
        return;
    }
    CIButton::HandleCommandEvent(command, event);
}

void CDocDBButton::SpringOpen() { SendToTarget(itsSupervisor, command); }
