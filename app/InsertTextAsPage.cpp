// A page made from dropped text next to the current page: the new-page button's drop.
#include "app/EditDoc.h"
#include "app/FlavoredDDText.h"

#include "database/EntryPosition.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"

void CEditDoc::InsertTextAsPage(CFlavoredText* source, ConstStr255Param name, bool before)
{
    if (!FW_CHECK(source, "aTextGetter") || !curTopic || curTopic->GetLocked())
        return;
    CommitPage(false); // a sorted topic may move the page: its place is read after
    int16_t index = 0;
    if (curPage && curPage->GetParent() == curTopic)
        index = int16_t(curPage->GetIndexInParent() - (before ? 1 : 0));
    DBEntryPosition place;
    place.pTopic = curTopic;
    CFlavoredDDText text(source, bodyStyle, place.GetObjectDB());
    if (!curTopic->NewPage(index, nullptr, &text, name, kMakeCurrent))
        RaiseError(memFullErr);
}
