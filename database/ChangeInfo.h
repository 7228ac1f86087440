// The record sent with every database change notice, the notice codes 'DAB1' to 'DABO', and
// the rule that merges the notices of one deferral bracket into one.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

class CDBEntry;
class CDBTopic;

struct DBChangeInfo {
    CDBEntry* entry1 = nullptr;
    CDBEntry* entry2 = nullptr;
    CDBTopic* topic1 = nullptr;
    CDBTopic* topic2 = nullptr;
    int16_t index1 = 0;
    int16_t index2 = 0;
    uint8_t newState = 0;
    int16_t newLabel = 0;
};

namespace dbnotice {

constexpr uint32_t kFirst = FourCC("DAB0");
constexpr uint32_t kLast = FourCC("DABO");

constexpr uint32_t kDataBaseChanged = FourCC("DAB1");
constexpr uint32_t kTopicContentsChanged = FourCC("DAB2");
constexpr uint32_t kTopicLeaving = FourCC("DAB3");
constexpr uint32_t kTopicRemoved = FourCC("DAB4");
constexpr uint32_t kTopicAdded = FourCC("DAB5");
constexpr uint32_t kTopicMoved = FourCC("DAB6");
constexpr uint32_t kTopicRenamed = FourCC("DAB7");
constexpr uint32_t kTopicSelected = FourCC("DAB8");
constexpr uint32_t kTopicExpanded = FourCC("DAB9");
constexpr uint32_t kTopicShown = FourCC("DAB:");
constexpr uint32_t kTopicLocked = FourCC("DAB;");
constexpr uint32_t kTopicEncrypted = FourCC("DAB<");
constexpr uint32_t kTopicLabel = FourCC("DAB=");
constexpr uint32_t kPageStates = FourCC("DAB>");
constexpr uint32_t kPageLeaving = FourCC("DAB?");
constexpr uint32_t kPageRemoved = FourCC("DAB@");
constexpr uint32_t kPageAdded = FourCC("DABA");
constexpr uint32_t kPageMoved = FourCC("DABB");
constexpr uint32_t kPageRenamed = FourCC("DABC");
constexpr uint32_t kPageSelected = FourCC("DABD");
constexpr uint32_t kPageShown = FourCC("DABE");
constexpr uint32_t kPageLocked = FourCC("DABF");
constexpr uint32_t kPageEncrypted = FourCC("DABG");
constexpr uint32_t kPageLabel = FourCC("DABH");
constexpr uint32_t kPageTouched = FourCC("DABI");
constexpr uint32_t kCurrentPage = FourCC("DABJ");
constexpr uint32_t kCurrentTopic = FourCC("DABK");
constexpr uint32_t kKeyLoaded = FourCC("DABL");
constexpr uint32_t kTopicDataDeleted = FourCC("DABM");
constexpr uint32_t kPageDataDeleted = FourCC("DABN");

// A listener takes a reason code as a database notice when it lies in 'DAB0'..'DABO'.
constexpr bool IsDataBaseNotice(uint32_t code) { return code >= kFirst && code <= kLast; }

// The classes that merging tells apart.
enum class NoticeClass { PageState, Topic, Structure, DataBase, Unknown };
NoticeClass ClassOf(uint32_t code, const DBChangeInfo& info);

// Merges an incoming notice into the one held by a bracket: the held code and record are
// replaced by the merged notice. `root` is the database's root topic (for 'DAB1').
void MergeNotice(
    uint32_t& heldCode, DBChangeInfo& held, uint32_t code, const DBChangeInfo& info, CDBTopic* root);

} // namespace dbnotice
