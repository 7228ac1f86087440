// The information dialog of one topic (DLOG 620) or one page (DLOG 621): dates, label, locked
// and encrypted flags, the entry count of a topic or the parent topic of a page, and the
// paragraph, word and character counts of a text page. A modeless window: changes act on the
// entry at once and come back as the entry's notices, which keep the dialog current; it closes
// itself when the entry leaves its database or its data is deleted.
#pragma once

#include "framework/PtrArray.h"
#include "platform/base/types.h"
#include "views/PDLOGDirector.h"

class CCheckBox;
class CDataBase;
class CDBEntry;
class CDBPage;
class CDBTopic;
class CPDialogText;
class CPPopupPane;

enum : short { kTopicInfoDialogID = 620, kPageInfoDialogID = 621 };
enum : short {
    kInfoCountItem = 7, // topic: entries below it, all levels
    kInfoParentItem = 7, // page: its topic's name
    kInfoCreatedItem = 8,
    kInfoModifiedItem = 9,
    kInfoLabelItem = 10,
    kInfoLockedItem = 11,
    kInfoEncryptedItem = 12,
    kInfoParagraphsItem = 18,
    kInfoWordsItem = 19,
    kInfoCharactersItem = 20,
};
enum : long {
    cmdFirstLabel = 14000, // label n is command 14000 + n
    cmdLastLabel = 14007,
    cmdPageLocked = 1021,
    cmdPageEncrypted = 1037,
    cmdTopicEncrypted = 1038,
    cmdTopicLocked = 1040,
};
// The application's label menu, whose items carry the label commands.
enum : short { kLabelMenuID = 5001 };

class CDlogInfo : public CPDLOGDirector {
public:
    ~CDlogInfo() override;

    // Builds the dialog of `entry` under its document and fills it. `dialogs` (or null) is the
    // document's list of its info dialogs, which the dialog leaves when it goes.
    void Init(CBureaucrat* document, CDBEntry* entry, CList<CDlogInfo>* dialogs);
    void FillItems();
    // The counts of `text`, or of the page's stored text when null; a page that is neither text
    // nor a web page shows 0, 0, 0.
    void ShowTextCounts(Handle text);

    void HandleCommand(long command) override;
    void WindowActivated() override;
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    CDBEntry* GetEntry() const { return itsEntry; }

private:
    void ShowDates();
    void ShowTitle();
    void ShowLabel(short label);
    void ShowLockState(bool locked);
    void ShowParentLock();
    void ShowEntryCount();
    void ShowParentName();
    void FollowParent(CDBTopic* parent);
    // True when the entry no longer hangs below the database the dialog was opened on.
    bool LeftDataBase() const;
    bool Concerns(const void* info) const;
    void CloseSelf();

    CDBEntry* itsEntry = nullptr;
    CDBTopic* itsParent = nullptr;
    CDBPage* itsPage = nullptr;
    CDBTopic* itsTopic = nullptr;
    CPDialogText* itsCreatedItem = nullptr;
    CPDialogText* itsModifiedItem = nullptr;
    CPPopupPane* itsLabelPopup = nullptr;
    CCheckBox* itsLockedBox = nullptr;
    CCheckBox* itsEncryptedBox = nullptr;
    CPDialogText* itsCountItem = nullptr;
    CPDialogText* itsParentItem = nullptr;
    CPDialogText* itsCountItems[3] = {};
    CDataBase* itsDataBase = nullptr;
    CList<CDlogInfo>* itsDialogs = nullptr;
};

// The open info dialog of `entry` in a document's list, or null.
CDlogInfo* FindEntryInfoDialog(CList<CDlogInfo>* dialogs, CDBEntry* entry);
// The entry point of a document: reuses the entry's open dialog or makes one and adds it to
// the list, gives a page its counts (of `liveText` when given, else of its stored text) and
// shows the dialog. Placing it is the document's.
CDlogInfo* ShowEntryInfoDialog(
    CBureaucrat* document, CList<CDlogInfo>* dialogs, CDBEntry* entry, Handle liveText);
