// Pages: the leaves of the tree. A note page keeps its text and its flavour container in the
// note file under a text key, hands its content out as flavored data and takes new content
// from any flavored source through fixed decision lists.
#pragma once

#include "database/Entry.h"
#include "database/FlavoredData.h"
#include "platform/base/intlimits.h"

enum : uint16_t {
    kPageSelected = 0x0001,
    kPageLocked = 0x0002,
    kPageEncrypted = 0x0004,
    kAliasInGlobalScrap = 0x0008, // a page alias whose target lives in the global scrap
    kPageDeleted = 0x2000,
    kPageShown = 0x4000,
};

constexpr uint32_t kNoPageID = 0xFFFFFFFF;
constexpr short kDefaultTabsID = 400;

struct PageViewState {
    int32_t topOffset = 0;
    int32_t bodySelStart = 0;
    int32_t bodySelEnd = 0;
    int32_t titleSelStart = 0;
    int32_t titleSelEnd = kMaxSInt16;
    uint8_t titleActive = 1;
    uint8_t caretShown = 1;
};

// The flavour list, in the bit order of a page's flavour mask.
extern const OSType kPageFlavorList[10];
uint32_t FlavorMaskOf(OSType type); // 0 for a type outside the list

class CFlavoredPage;
class CFlavoredText;

class CDBPage : public CDBEntry {
public:
    CDBPage() = default;
    ~CDBPage() override = default;

    void Init(CNoteFileRecords* noteFile, CDBTopic* parent);

    short GetMaxNameLength() const override { return kMaxEntryNameLength; }
    bool IsTopic() const override { return false; }
    int16_t GetKindTag() const override { return kKindNotePage; }
    void SetShown(bool shown) override;
    void SetSelected(bool selected) override;
    bool IsShown() const override { return (flags & kPageShown) != 0; }
    bool IsSelected() const override { return (flags & kPageSelected) != 0; }
    void ClearSelected() override;
    void MakeCurrent() override;
    uint32_t GetModificationDate() const override { return modificationDate; }
    bool GetLocked() const override;
    void SetLocked(bool locked) override;
    bool IsEncrypted() const override;
    void SetEncrypted(bool encrypted) override;
    uint32_t GetTextSize() override { return textSize < 0 ? 0 : uint32_t(textSize); }
    short GetKindName() const override { return 4; }
    bool ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName) override;

    virtual void SetFlags(uint16_t newFlags);
    virtual Handle GetTextRecord() = 0;
    virtual Handle GetFlavorIndex() = 0;
    virtual void SetTextSize(long size) { textSize = int32_t(size); }
    // True when the content was written; false when the write was given up (the page keeps
    // its dates and the caller its edit).
    virtual bool SetFlavors(Handle text, long count, const OSType* types, const Handle* handles) = 0;
    virtual short GetFileKind() const { return 2; }
    virtual bool IsReadOnly() const { return GetLocked(); }
    // The page's content, the caller's to delete.
    virtual CFlavoredText* NewTextGetter();
    virtual bool HasFlavor(OSType type);
    virtual bool SetContentFromFlavors(CFlavoredText* source); // as SetFlavors
    virtual void GetViewState(PageViewState& out) const { out = viewState; }
    virtual void SetViewState(const PageViewState& in) { viewState = in; }
    virtual void SetViewStatePart(int32_t start, int32_t end, bool inTitle);
    virtual void Touch();

    int16_t GetPageNumber() const;
    uint16_t GetFlags() const { return flags; }
    uint32_t GetPageID() const { return pageID; }
    bool IsTextEnciphered() const { return textEnciphered != 0; }
    void SetTextEnciphered(bool on) { textEnciphered = on ? 1 : 0; }
    uint32_t GetFlavorMask() const { return flavorMask; }
    void SetFlavorMask(uint32_t mask) { flavorMask = mask; }
    void SetModificationDate(uint32_t date) { modificationDate = date; }

protected:
    friend class IndexRecordAccess;
    CFlavoredPage* NewPageGetter();

    uint32_t modificationDate = 0;
    uint8_t textEnciphered = 0;
    uint16_t flags = 0;
    int32_t textSize = -1;
    uint32_t flavorMask = 0;
    uint32_t pageID = kNoPageID;
    PageViewState viewState;
};

// A page's content as flavored text. Every handle it returns is the caller's copy.
class CFlavoredPage : public CFlavoredText {
public:
    explicit CFlavoredPage(CDBPage* page)
        : page(page)
    {
    }
    ~CFlavoredPage() override;

    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override { return page->HasFlavor(type); }
    bool IsUnicode() override;

private:
    Handle FlavorIndex();

    CDBPage* page;
    Handle flavorIndex = nullptr;
};

class CDBNotePage : public CDBPage {
public:
    CDBNotePage() = default;
    ~CDBNotePage() override = default;

    void Init(CNoteFileRecords* noteFile, CDBTopic* parent);
    void InitNew(ConstStr255Param name);
    void InitCopy(CDBPage* source);
    // A page for a text record that no page refers to (recovery): its key (a copy under a new
    // key when another page uses it) and the name found for it, an enciphered one kept whole.
    void InitFromRecord(short recordKey, const std::string& recordName, bool nameEnciphered);

    bool CanEncrypt() const override;
    uint32_t GetTextSize() override;
    void UpdateNameEncryption(bool decryptOnly) override;
    void Revalidate() override;
    void DeleteData() override;

    Handle GetTextRecord() override;
    Handle GetFlavorIndex() override;
    bool SetFlavors(Handle text, long count, const OSType* types, const Handle* handles) override;
    CFlavoredPage* NewTextGetter() override { return NewPageGetter(); }

    // Stores the text record and, when given, the flavour container. `rawRecord`: the text is
    // a stored record copied as it is (an enciphered block stays enciphered); otherwise it is
    // plain text, enciphered whenever the page is encrypted.
    virtual void WriteText(Handle text, Handle container, bool rawRecord);
    // Releases (true) or retains the objects of the page's stored soup.
    void UpdateObjectRetains(bool release);
    // Gives up the records and the identifier of a page that never joined a topic, without
    // notices: the note file keeps nothing of it.
    void DiscardRecords();

    short GetKey() const { return key; }

private:
    friend class IndexRecordAccess;
    short key = -1;
};
