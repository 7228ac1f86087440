// An embedded object in drag and drop: the flavours a drag of one selected object carries (its
// reference record and size for this program, its data promised under its own kind for
// others), the keeper of that promise, and a dropped object taken into a pane's drop scratch.
#pragma once

#include "platform/drag/drag.h"
#include "views/DragDrop.h"

#include <cstdint>

class CObjectDB;
class CSteText;

// When the selection is exactly one object: adds to drag item 1 its 'KVTO' record (with the
// live store) and 'KVTS' size for this program only, its data promised under its kind, and
// 'JWTR' when the pane is editable. False (nothing added) otherwise.
bool AddObjectDragFlavors(CSteText* pane);

// Supplies the data of the object a drag item's 'KVTO' names, under the object's kind; when
// the store is about to delete the object (or goes), the promise is kept at once.
class CKVTObjDragPromise : public CDragPromiseKeeper {
public:
    CKVTObjDragPromise(CDragDrop* dragDrop, DragItemRef item, FlavorType type, CObjectDB* store, int32_t id);
    ~CKVTObjDragPromise() override;
    bool KeepPromise() override;
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

private:
    CObjectDB* itsStore;
    int32_t itsObjectID;
    bool kept = false;
};

// One dropped object ('KVTO', a file, a file URL, a picture), at the size its 'KVTS' gives,
// appended to the pane's drop scratch. False when the item brings none; when it brings some
// but none can be inserted, the last error is raised.
bool ReceiveObjectDrop(CSteText* pane, DragRef drag, DragItemRef item);
