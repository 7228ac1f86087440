// Items dropped on the database palette for a document: received at its note database's root,
// inside one deferral bracket so the browser redraws once.
#include "app/EditDoc.h"

#include "database/NoteDataBase.h"
#include "views/DragDropHandler.h"

void CEditDoc::PrepareRootDrop()
{
    if (!itsNoteDataBase)
        return;
    EndRootDrop(); // a bracket left open by an earlier drop closes first
    dropPosition.SetToDataBase(kPositionAtCurrentPage, itsNoteDataBase);
    itsNoteDataBase->DeferChanges(true);
    rootDropOpen = true;
}

void CEditDoc::ReceiveDroppedFiles(CDragDropHandler* handler, DragItemRef item)
{
    if (!rootDropOpen)
        return;
    ReceiveDrop(handler, item, false, handler && handler->MakesAlias(), dropPosition);
}

void CEditDoc::EndRootDrop()
{
    if (!rootDropOpen)
        return;
    rootDropOpen = false;
    if (itsNoteDataBase)
        itsNoteDataBase->DeferChanges(false);
}
