#include "app/DocButtons.h"

#include "app/EditDoc.h"
#include "browser/Browser.h"
#include "database/DataBase.h"
#include "database/NoteDataBase.h"
#include "framework/Bureaucrat.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "views/DragDrop.h"
#include "views/DragDropHandler.h"

namespace {

constexpr long kPrintDroppedCommand = 6004;
constexpr uint8_t kSpace = ' ';

void SendToTarget(CBureaucrat* fallback, long command)
{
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
    switch (GetViewID()) {
    case kAddPageViewID:
        // The document cannot make pages from dropped items yet: a drop it would take and then
        // lose is refused instead.
        return kDropRefused;
    case kDeletePageViewID:
        // The source finishes the drag as a move (the browser moves its entries to the trash).
        return kDropMoveOntoSource;
    case kPrintViewID:
        return itsDocument ? kDropDeliverItems : kDropRefused;
    default:
        return kDropRefused;
    }
}

void CDocButton::DropItem(CDragDropHandler*, DragItemRef)
{
    if (!itsDocument)
        return;
    if (GetViewID() == kPrintViewID)
        itsDocument->HandleCommand(kPrintDroppedCommand);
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
    return alias ? kDropActionAlias : move ? kDropActionMove : kDropActionCopy;
}

short CDocDBButton::BeginDrop(CDragDropHandler* handler)
{
    CIButton::BeginDrop(handler);
    // The document cannot receive dropped items yet: a drop it would take (and a move whose
    // source would then delete what it dragged) is refused instead.
    return kDropRefused;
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
    if (command == cmdDragStatus && event) {
        const auto* status = reinterpret_cast<const DragStatus*>(event);
        if ((status->kind == kDragStatusKey || status->kind == kDragStatusKeyRepeat)
            && uint8_t(status->value & 0xFF) == kSpace) {
            SpringOpen();
            return;
        }
    }
    CIButton::HandleCommandEvent(command, event);
}

void CDocDBButton::SpringOpen() { SendToTarget(itsSupervisor, command); }
