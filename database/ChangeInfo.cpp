/*
 * Sorts change notices into classes and folds two of them into one that covers both. The merged
 * notice is as narrow as the pair allows: one page's states, then one topic's contents, then the
 * whole database. Merging only widens, and once the held notice is 'DAB1' it stays so for the rest
 * of the bracket.
 */
#include "database/ChangeInfo.h"

#include "database/Topic.h"
#include "framework/Exceptions.h"

namespace dbnotice {

NoticeClass ClassOf(uint32_t code, const DBChangeInfo& info)
{
    switch (code) {
    case kPageStates:
    case kPageRenamed:
    case kPageSelected:
    case kPageShown:
    case kPageLocked:
    case kPageEncrypted:
    case kPageLabel:
    case kPageTouched:
        return NoticeClass::PageState;
    case kTopicContentsChanged:
    case kTopicRenamed:
    case kTopicSelected:
    case kTopicExpanded:
    case kTopicShown:
    case kTopicLocked:
    case kTopicEncrypted:
    case kTopicLabel:
        return NoticeClass::Topic;
    case kTopicLeaving:
    case kTopicRemoved:
    case kTopicAdded:
    case kPageLeaving:
    case kPageRemoved:
    case kPageAdded:
        return NoticeClass::Structure;
    case kTopicMoved:
    case kPageMoved:
        // A move between two topics belongs to no one topic.
        return info.topic1 == info.topic2 ? NoticeClass::Structure : NoticeClass::DataBase;
    case kDataBaseChanged:
    case kCurrentPage:
    case kCurrentTopic:
    case kKeyLoaded:
        return NoticeClass::DataBase;
    // The two data-deleted codes also end here, so MergeNotice reports an assertion for them and
    // widens to the database.
    default:
        return NoticeClass::Unknown;
    }
}

void MergeNotice(
    uint32_t& heldCode, DBChangeInfo& held, uint32_t code, const DBChangeInfo& info, CDBTopic* root)
{
    NoticeClass incoming = ClassOf(code, info);
    if (incoming == NoticeClass::Unknown) {
        ReportAssertionFailure("0", "CDataBase", __LINE__);
        incoming = NoticeClass::DataBase;
    }
    // The key object and whether the incoming notice concerns one topic.
    CDBEntry* key = nullptr;
    bool hasFlag = true;
    switch (incoming) {
    case NoticeClass::PageState:
        key = info.topic1;
        break;
    case NoticeClass::Topic:
        key = info.entry1;
        break;
    case NoticeClass::Structure:
        key = info.topic1;
        break;
    default:
        hasFlag = false;
        break;
    }

    // Starts from the widest answer, which the cases below narrow only on a match. A page renamed
    // in topic T followed by a page added to T matches on topic1 and gives 'DAB2' for T; a page
    // added to another topic leaves 'DAB1'.
    uint32_t result = kDataBaseChanged;
    switch (ClassOf(heldCode, held)) {
    case NoticeClass::PageState:
        if (incoming == NoticeClass::PageState && held.entry1 == info.entry1)
            result = kPageStates;
        else if (hasFlag && held.topic1 == key)
            result = kTopicContentsChanged;
        break;
    case NoticeClass::Topic:
        if (hasFlag && held.entry1 == key)
            result = kTopicContentsChanged;
        break;
    case NoticeClass::Structure:
        if (hasFlag && held.topic1 == key)
            result = kTopicContentsChanged;
        break;
    default:
        break;
    }
    // Two null topics also compare equal above, and the root has no parent or index to put in the
    // record, so both cases widen to the database.
    if (result == kTopicContentsChanged && (!key || !key->GetParent()))
        result = kDataBaseChanged;

    heldCode = result;
    // The first notice's record already names the page, so it is kept as it is.
    if (result == kPageStates)
        return;
    held.entry2 = nullptr;
    held.topic2 = nullptr;
    held.index2 = 0;
    if (result == kTopicContentsChanged) {
        // A merged topic is stored in entry1, where the Topic case looks for it when the next
        // notice arrives.
        held.entry1 = key;
        held.index1 = key->GetIndexInParent();
        held.topic1 = key->GetParent();
    } else {
        held.entry1 = root;
        held.index1 = 0;
        held.topic1 = nullptr;
    }
}

} // namespace dbnotice
