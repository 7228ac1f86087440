// Dropped text as a new page beside the current one (the new-page button's drop).
#include "app/EditDoc.h"
#include "app/FlavoredDDText.h"

#include "database/EntryPosition.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"

// Returns null when there is no current topic, the topic is locked or `source` is null; a page
// that can't be made raises memFullErr instead.
CDBPage* CEditDoc::InsertTextAsPage(CFlavoredText* source, ConstStr255Param name, bool before)
{
    if (!curTopic || curTopic->GetLocked())
        return nullptr;
    // A current page from another topic gives index 0. With `before`, 3 becomes 2, while 0 stays
    // 0.
    int16_t index = curPage && curPage->GetParent() == curTopic ? curPage->GetIndexInParent() : 0;
    if (before && index > 0)
        --index;
    CommitPage(false);
    if (!FW_CHECK(source, "aTextGetter"))
        return nullptr;
    DBEntryPosition place;
    place.pTopic = curTopic;
    CFlavoredDDText text(source, bodyStyle, place.GetObjectDB());
    CDBPage* page = curTopic->NewPage(index, nullptr, &text, name, kMakeCurrent);
    if (!page)
        RaiseError(memFullErr);
    return page;
}
