/*
 * Implements the pages of a note database and the reader that hands out a page's text and
 * flavours. CDBPage keeps flags, view state and dates in memory and turns each accepted flag
 * change into change marks and notices. CDBNotePage binds a page to a text record and a flavour
 * container stored under one key in the note file. Its writes meet in WriteText, which enciphers
 * when needed and keeps the object counts in step, apart from one deciphering write in
 * UpdateNameEncryption. Reads go through CFlavoredPage, which deciphers the record and reports its
 * state and size back to the page.
 */
#include "database/Page.h"

#include "database/DataBase.h"
#include "database/EncryptedBlock.h"
#include "database/ExportFile.h"
#include "database/FlavorContainer.h"
#include "database/NoteFileRecords.h"
#include "database/PageServices.h"
#include "framework/Exceptions.h"
#include "framework/HandleHolder.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kProgramErrorsList = 1025;
constexpr OSType kText = FourCC("TEXT");
constexpr OSType kUnicodeText = FourCC("utxt");
constexpr OSType kSoup = FourCC("SOUP");
// Only asked of a source, to get the soup in its stored form. SetContentFromFlavors files what it
// receives under 'SOUP'.
constexpr OSType kStoredSoup = FourCC("KVSO");
constexpr OSType kUnicodeMark = FourCC("KVun");
constexpr OSType kTabs = FourCC("JWTI");
constexpr OSType kRTF = FourCC("RTF ");

// Example: a container with 'styl' (bit 0) and 'SOUP' (bit 7) gives 0x80000081, and one with no
// listed flavour gives 0x80000000. Bit 31 belongs to no entry of kPageFlavorList, so it cannot be
// mistaken for a flavour.
uint32_t MaskOfContainer(Handle container)
{
    uint32_t mask = 0;
    for (const FlavorEntry& e : ReadFlavorContainer(container))
        mask |= FlavorMaskOf(e.type);
    // A computed mask is never 0, so that "not computed" stays distinct.
    return mask | 0x80000000u;
}

// One step of a decision list: the type, where to go when the source has it and when not,
// and for the engine's flavours the first step of the set they belong to: a set is kept
// only when all of it is present.
struct DecisionStep {
    OSType type;
    // Indexes into the same list, or kEnd to stop. They point forward only, so the walk ends and
    // the steps of the taken flavours ascend.
    int present;
    int absent;
    int setStart; // -1: not part of a set
};
constexpr int kEnd = -1;

// Script text: the engine's character flavours come as a pair ('WEcf' with 'WEst').
const DecisionStep kScriptList[] = {
    { FourCC("styl"), 1, 1, -1 },
    { FourCC("WEcf"), 2, 3, 1 },
    { FourCC("WEst"), 6, 3, 1 },
    { FourCC("RTF "), 4, 5, -1 },
    { FourCC("KVRD"), kEnd, kEnd, -1 },
    { FourCC("FISH"), 6, 6, -1 },
    { FourCC("WEpf"), 7, 8, -1 },
    { FourCC("WEru"), 8, 8, -1 },
    { FourCC("SOUP"), 9, 9, -1 },
    { FourCC("JWTI"), kEnd, kEnd, -1 },
};

// Unicode text: the four engine flavours as one set, then the objects and the tabs; without
// the set, RTF with its folder reference, else the tabs.
const DecisionStep kUnicodeList[] = {
    { FourCC("WEcf"), 1, 5, 0 },
    { FourCC("WEst"), 2, 5, 0 },
    { FourCC("WEpf"), 3, 5, 0 },
    { FourCC("WEru"), 4, 5, 0 },
    { FourCC("SOUP"), 7, 7, -1 },
    { FourCC("RTF "), 6, 7, -1 },
    { FourCC("KVRD"), kEnd, kEnd, -1 },
    { FourCC("JWTI"), kEnd, kEnd, -1 },
};

// A flavour picked during the walk. The step is kept so that an incomplete set can be found again
// and dropped; the handle is disposed by SetContentFromFlavors, also on an exception.
struct TakenFlavor {
    int step;
    OSType type;
    Handle data;
};

// The header in front of a page in an export.
std::string ExportHeader(int16_t append, bool includeName, ConstStr255Param pageName)
{
    // For a page named "A": appended with its name the header is "\r\r\rA\r\r", not appended
    // "A\r\r", appended without a name a single "\r".
    std::string header;
    if (append == kAppendToFile)
        header += "\r";
    if (includeName) {
        if (append == kAppendToFile)
            header += "\r\r";
        header.append(reinterpret_cast<const char*>(pageName + 1), pageName[0]);
        header += "\r\r";
    }
    return header;
}

// Without page services the export falls back to the bare text flavour, with no styles.
void WriteExportText(CFlavoredText& content, CExportFile& file, bool append)
{
    if (CPageServices* services = GetPageServices()) {
        services->WriteTextFileWithStyles(content, file, append);
        return;
    }
    bool isCopy = false;
    Handle text = content.GetFlavorHandle(content.IsUnicode() ? kUnicodeText : kText, &isCopy);
    if (!text)
        return;
    // Only a copy is ours to dispose; otherwise the handle still belongs to the getter.
    HandleHolder holder(isCopy ? text : nullptr);
    file.Write(*text, size_t(GetHandleSize(text)));
}

} // namespace

// The position of a type is its bit in flavorMask, so the order here and the count of ten in
// FlavorMaskOf must change together.
const OSType kPageFlavorList[10] = { FourCC("styl"), FourCC("JWTI"), FourCC("WEcf"), FourCC("WEst"),
    FourCC("WEpf"), FourCC("WEru"), FourCC("FISH"), FourCC("SOUP"), FourCC("KVun"), FourCC("RTF ") };

// Returns 0 for a type outside the list, so HasFlavor answers false for such a type even when the
// container holds it.
uint32_t FlavorMaskOf(OSType type)
{
    for (int i = 0; i < 10; ++i)
        if (kPageFlavorList[i] == type)
            return 1u << i;
    return 0;
}

// ---- CDBPage ---------------------------------------------------------------------------------

void CDBPage::Init(CNoteFileRecords* file, CDBTopic* parent)
{
    CDBEntry::Init(file, parent);
    flags = 0;
    textEnciphered = 0;
    // -1 means the size has not been asked for yet, and a flavorMask of 0 the same for the
    // flavours; both are filled in on first use.
    textSize = -1;
    pageID = kNoPageID;
    flavorMask = 0;
    viewState = PageViewState {};
}

// These setters only propose a new flag word. SetFlags may drop the change, for example
// SetLocked(false) under a locked topic, so a caller should read the state back rather than assume
// it.
void CDBPage::SetShown(bool on) { SetFlags(on ? flags | kPageShown : flags & ~kPageShown); }
void CDBPage::SetSelected(bool on) { SetFlags(on ? flags | kPageSelected : flags & ~kPageSelected); }
void CDBPage::SetLocked(bool on) { SetFlags(on ? flags | kPageLocked : flags & ~kPageLocked); }
void CDBPage::SetEncrypted(bool on) { SetFlags(on ? flags | kPageEncrypted : flags & ~kPageEncrypted); }

void CDBPage::ClearSelected()
{
    if (flags & kPageSelected)
        SetFlags(flags & ~kPageSelected);
}

void CDBPage::MakeCurrent()
{
    if (IsShown())
        return;
    CDBEntry::MakeCurrent();
}

// Wider than the kPageLocked bit: an encrypted page whose key is not available counts as locked,
// and so does a page in a locked topic. Code that needs the page's own lock must test the flag.
bool CDBPage::GetLocked() const
{
    if ((flags & kPageEncrypted) && !IsKeyAvailable())
        return true;
    if (flags & kPageLocked)
        return true;
    return parentTopic && parentTopic->GetLocked();
}

bool CDBPage::IsEncrypted() const
{
    return (flags & kPageEncrypted) || (parentTopic && parentTopic->IsEncrypted());
}

// The gate for flag changes: it filters out what a lock forbids, asks for the key where needed,
// then stores, marks and notifies. The stored text is not converted here, so textEnciphered can
// differ from IsEncrypted until the text is rewritten.
void CDBPage::SetFlags(uint16_t newFlags)
{
    bool lockedParent = parentTopic && parentTopic->GetLocked();
    // Under a locked topic the page's own lock bit keeps its old value.
    if (lockedParent)
        newFlags = uint16_t((newFlags & ~kPageLocked) | (flags & kPageLocked));
    // This tests the old flags, so one call cannot both unlock a page and change its encryption:
    // from locked and plain to unlocked and encrypted, only the unlocking goes through. The
    // encryption needs a second call.
    if (lockedParent || (flags & kPageLocked))
        newFlags = uint16_t((newFlags & ~kPageEncrypted) | (flags & kPageEncrypted));
    uint16_t changed = newFlags ^ flags;
    if (!changed)
        return;
    // Asked before the flags are stored, so that an exception leaves the page as it was. Showing
    // or hiding a page that carries the encrypted flag needs the key as well.
    if ((changed & kPageEncrypted) || ((flags & kPageEncrypted) && (changed & kPageShown)))
        RequireKey();
    flags = newFlags;
    // Showing and selecting alone count as a view change; a change of any other bit is a content
    // change.
    MarkChanged((changed & ~(kPageShown | kPageSelected)) ? kContentChanged : kViewChanged);
    // Notices go out after the flags are stored, so a receiver that queries the page sees the new
    // state. The lock and encryption notices carry the effective state, topic included, which may
    // be unchanged although the page's own bit changed.
    auto notice = [&](uint32_t code, bool state) {
        DBChangeInfo info;
        info.newState = state ? 1 : 0;
        BroadcastEntryChange(this, code, &info);
    };
    if (changed & kPageShown)
        notice(dbnotice::kPageShown, IsShown());
    if (changed & kPageSelected)
        notice(dbnotice::kPageSelected, IsSelected());
    if (changed & kPageLocked)
        notice(dbnotice::kPageLocked, GetLocked());
    if (changed & kPageEncrypted)
        notice(dbnotice::kPageEncrypted, IsEncrypted());
}

int16_t CDBPage::GetPageNumber() const { return parentTopic ? parentTopic->GetPageNumberOf(this) : 0; }

// Reads the whole state, changes one part and writes it back, so that setting the title selection
// leaves the body selection alone and the reverse.
void CDBPage::SetViewStatePart(int32_t start, int32_t end, bool inTitle)
{
    PageViewState state;
    GetViewState(state);
    if (inTitle) {
        state.titleSelStart = start;
        state.titleSelEnd = end;
        state.titleActive = 1;
    } else {
        state.bodySelStart = start;
        state.bodySelEnd = end;
        state.titleActive = 0;
        state.caretShown = 1;
    }
    SetViewState(state);
}

void CDBPage::Touch()
{
    modificationDate = DBNow();
    // The date lives in the tree: a content change makes the next save write it (and marks
    // the note file modified).
    MarkChanged(kContentChanged);
    DBChangeInfo info;
    BroadcastEntryChange(this, dbnotice::kPageTouched, &info);
    // Comes after the new date is set, so that the topic places the page by its current values.
    if (parentTopic)
        parentTopic->ResortEntry(parentTopic->IndexOfEntry(this));
}

CFlavoredText* CDBPage::NewTextGetter() { return NewPageGetter(); }

// The caller owns the getter. Error 1006 is raised here, before any read, when the key is missing.
// Code that builds a CFlavoredPage directly skips this test and meets error 1008 from
// GetTextHandle instead.
CFlavoredPage* CDBPage::NewPageGetter()
{
    if (IsEncrypted() && !IsKeyAvailable())
        RaiseException(1006, MakeMessageCode(kProgramErrorsList, 7));
    return new CFlavoredPage(this);
}

bool CDBPage::HasFlavor(OSType type)
{
    // The container is read once; later questions are answered from the mask until it is reset to
    // 0 or recomputed.
    if (flavorMask == 0) {
        HandleHolder container(GetFlavorIndex());
        flavorMask = MaskOfContainer(container.get());
    }
    return (flavorMask & FlavorMaskOf(type)) != 0;
}

// Replaces the page's text and flavours with the best selection the source offers. It walks the
// decision list for the text kind, collects its own copies of the flavours, and hands them to
// SetFlavors in one call, so nothing is written before the selection is complete.
bool CDBPage::SetContentFromFlavors(CFlavoredText* source)
{
    bool unicode = source->IsUnicode();
    const DecisionStep* list = unicode ? kUnicodeList : kScriptList;
    std::vector<TakenFlavor> taken;
    auto disposeFrom = [&](size_t first) {
        for (size_t i = first; i < taken.size(); ++i)
            DisposeHandle(taken[i].data);
        taken.resize(first);
    };
    // Every collected handle must be ours, because the soup is modified below and all of them are
    // disposed at the end.
    auto ownedFlavor = [&](OSType type) -> Handle {
        bool isCopy = false;
        Handle h = source->GetFlavorHandle(type, &isCopy);
        if (h && !isCopy)
            CopyHandleOrThrow(&h);
        return h;
    };
    try {
        for (int step = 0; step != kEnd;) {
            const DecisionStep& s = list[step];
            Handle h = nullptr;
            // The stored form is preferred to the exported one. Either way the flavour is filed
            // under the step's type 'SOUP', after its database addresses have been cleared.
            if (s.type == kSoup) {
                h = ownedFlavor(kStoredSoup);
                if (!h)
                    h = ownedFlavor(kSoup);
                if (h)
                    if (CPageServices* services = GetPageServices())
                        services->ClearSoupDatabaseAddresses(h);
            } else {
                h = ownedFlavor(s.type);
            }
            if (h) {
                taken.push_back({ step, s.type, h });
                step = s.present;
            } else {
                if (s.setStart >= 0) {
                    // A set that is not complete is not kept.
                    size_t first = taken.size();
                    // Steps ascend in the list, so the set's members are at its end. Example for
                    // script text: 'styl' (step 0) and 'WEcf' (step 1) are taken and 'WEst' is
                    // absent; with setStart 1 the 'WEcf' is dropped, 'styl' stays, and the walk
                    // goes on at 'RTF '.
                    while (first > 0 && taken[first - 1].step >= s.setStart)
                        --first;
                    disposeFrom(first);
                }
                step = s.absent;
            }
        }
        // The mark has no data: its presence alone makes CFlavoredPage::IsUnicode true, and so
        // decides which text flavour later readers ask for.
        if (unicode)
            taken.push_back({ kEnd, kUnicodeMark, NewHandleOrThrow(0) });

        bool textIsCopy = false;
        Handle text = source->GetFlavorHandle(unicode ? kUnicodeText : kText, &textIsCopy);
        HandleHolder textHolder(textIsCopy ? text : nullptr);
        std::vector<OSType> types;
        std::vector<Handle> handles;
        for (const TakenFlavor& t : taken) {
            types.push_back(t.type);
            handles.push_back(t.data);
        }
        bool written = SetFlavors(text, long(types.size()), types.data(), handles.data());
        // SetFlavors does not take over the handles, so they are disposed here whether it wrote or
        // refused.
        disposeFrom(0);
        return written;
    } catch (...) {
        disposeFrom(0);
        throw;
    }
}

// Returns false when the export of an encrypted page is not confirmed or a check fails. A file
// that is already open belongs to the caller: only a file opened by this call is committed or
// abandoned here, which lets a caller put several pages into one file.
bool CDBPage::ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName)
{
    if (!ConfirmExportOfEncrypted(answer))
        return false;
    CFlavoredText* getter = NewTextGetter();
    if (!FW_CHECK(getter, "CDBPage"))
        return false;
    std::unique_ptr<CFlavoredText> holder(getter);
    const ExportSettings& settings = CurrentExportSettings();
    bool opened = false;
    if (!file.IsOpen()) {
        // A replacing export goes to a new file; an appending one starts from the old data.
        file.Open(append == kAppendToFile);
        opened = true;
        file.fileType = getter->IsUnicode() ? kUnicodeText : settings.exportType;
        file.fileCreator = settings.exportCreator;
    }
    try {
        if (settings.exportType == kRTF) {
            // An RTF file holds one page without a name; anything else writes nothing.
            if (!FW_CHECK(append == kAppendNone && !includeName, "CDBPage")) {
                if (opened)
                    file.Abandon();
                return false;
            }
            if (CPageServices* services = GetPageServices())
                services->WriteRTFToFile(*getter, file);
        } else {
            Str255 pageName;
            GetName(pageName);
            // True when the text is not the plain start of a file: something precedes it, either
            // older data or the page's name.
            bool continuing = append == kAppendToFile || includeName;
            if (continuing) {
                std::string header = ExportHeader(append, includeName, pageName);
                if (CPageServices* services = GetPageServices())
                    services->WriteHeader(header, file);
                else
                    file.Write(header);
            }
            WriteExportText(*getter, file, continuing);
        }
        file.label = label;
        if (opened)
            file.Commit();
    } catch (...) {
        if (opened)
            file.Abandon();
        throw;
    }
    return true;
}

// ---- CDBNotePage -----------------------------------------------------------------------------

void CDBNotePage::Init(CNoteFileRecords* file, CDBTopic* parent)
{
    CDBPage::Init(file, parent);
    // -1 means that the page has no text record yet. InitNew and InitCopy insist on it, so that a
    // record already bound to the page is not orphaned.
    key = -1;
}

// Binds the page to a text record that exists already. The file may answer with another key than
// the one passed in, so only the member is valid afterwards.
void CDBNotePage::InitFromRecord(short recordKey, const std::string& recordName, bool nameEnciphered)
{
    key = noteFile->UseTextKey(recordKey, true);
    // An enciphered name is kept whole, since cutting its bytes would make it undecipherable; only
    // a plain name is cut to the limit.
    SetStoredName(nameEnciphered ? recordName : recordName.substr(0, kMaxEntryNameLength), nameEnciphered);
    creationDate = modificationDate = DBNow();
    flavorMask = 0;
    pageID = noteFile->NewUniqueID(this);
    MarkChanged(kStructureChanged);
}

bool CDBNotePage::CanEncrypt() const { return noteFile && noteFile->CanEncrypt(); }

void CDBNotePage::InitNew(ConstStr255Param pageName)
{
    if (!FW_CHECK(key == -1, "CDBNotePage"))
        return;
    key = noteFile->NewTextKey();
    WriteText(nullptr, nullptr, false);
    pageID = noteFile->NewUniqueID(this);
    flags = 0;
    label = 0;
    Str255 cut;
    // Copies the length byte and the characters, so a name of 3 characters takes 4 bytes. A null
    // name becomes an empty one, a single zero length byte.
    std::memcpy(cut, pageName ? pageName : reinterpret_cast<const unsigned char*>("\0"),
        pageName ? pageName[0] + 1 : 1);
    SetNameBytes(cut);
    creationDate = modificationDate = DBNow();
    textSize = 0;
    HandleHolder tabs(noteFile->ReadTabs(kDefaultTabsID, false));
    if (!tabs.get())
        tabs.reset(NewHandleOrThrow(0));
    OSType type = kTabs;
    Handle handle = tabs.get();
    // Stores the default tabs as the only flavour, or an empty tab record when the file has none.
    // This second write also gives the text record its name, which was not yet set at the first.
    SetFlavors(nullptr, 1, &type, &handle);
    MarkChanged(kStructureChanged);
}

// Copies a page within a file or from another one. When CopyAttributesFrom reports a raw copy, the
// text record is taken over byte for byte; otherwise the text is read through a getter and
// enciphered again by WriteText if this page is encrypted.
void CDBNotePage::InitCopy(CDBPage* source)
{
    bool rawCopied = CopyAttributesFrom(source);
    if (!FW_CHECK(key == -1, "CDBNotePage"))
        return;
    key = noteFile->NewTextKey();
    WriteText(nullptr, nullptr, false);
    flags = source->GetFlags() & (kPageEncrypted | kPageLocked);
    // Without a key the text cannot be enciphered, so the copy drops its own encrypted flag unless
    // the record is copied raw.
    if (!IsKeyAvailable() && !rawCopied)
        flags &= ~kPageEncrypted;
    modificationDate = source->GetModificationDate();
    textSize = int32_t(source->GetTextSize());
    source->GetViewState(viewState);
    uint32_t sourceID = source->GetPageID();
    // The identifier survives the copy as long as this file does not know it yet. Where it is
    // taken, as when the source is registered in the same file, the copy draws a new one.
    if (sourceID != kNoPageID && !noteFile->KnowsID(sourceID)) {
        pageID = sourceID;
        noteFile->RegisterID(pageID, this);
    } else {
        pageID = noteFile->NewUniqueID(this);
    }

    HandleHolder text;
    bool textIsRaw = false;
    std::unique_ptr<CFlavoredText> getter;
    if (rawCopied) {
        text.reset(source->GetTextRecord());
        textIsRaw = true;
    } else {
        getter.reset(source->NewTextGetter());
        if (!FW_CHECK(getter, "CDBNotePage"))
            return;
        bool isCopy = false;
        Handle h = getter->GetFlavorHandle(getter->IsUnicode() ? kUnicodeText : kText, &isCopy);
        if (h && !isCopy)
            CopyHandleOrThrow(&h);
        text.reset(h);
    }
    HandleHolder container(source->GetFlavorIndex());
    CObjectStoreRecords* store = GetObjectDB();
    CObjectStoreRecords* sourceStore = source->GetObjectDB();
    // With a shared object store the container can be written unchanged, and WriteText adds this
    // page's retains for its objects.
    if (sourceStore == store) {
        WriteText(text.get(), container.get(), textIsRaw);
        return;
    }
    // Another object store (another note file's, or the help pages'): every flavour is
    // copied, and the objects of a soup move into this page's store.
    std::vector<OSType> types;
    std::vector<Handle> handles;
    for (const FlavorEntry& e : ReadFlavorContainer(container.get())) {
        Handle h = CopyFlavorFromContainer(container.get(), e.type);
        if (!h)
            continue;
        if (e.type == kSoup) {
            if (CPageServices* services = GetPageServices()) {
                services->MoveSoupObjects(h, sourceStore, store);
                services->ClearSoupDatabaseAddresses(h);
            }
        }
        types.push_back(e.type);
        handles.push_back(h);
    }
    try {
        // SetFlavors would pass the text on as plain and an encrypted page would encipher it a
        // second time. A raw record therefore goes to WriteText directly.
        if (textIsRaw) {
            Handle container2 = BuildFlavorContainer(long(types.size()), types.data(), handles.data());
            HandleHolder c2(container2);
            WriteText(text.get(), container2, true);
        } else {
            SetFlavors(text.get(), long(types.size()), types.data(), handles.data());
        }
    } catch (...) {
        for (Handle h : handles)
            DisposeHandle(h);
        throw;
    }
    for (Handle h : handles)
        DisposeHandle(h);
}

// The size is that of the plain text once the text has been read or written through this page. A
// page without a record answers 0 and stays uncached.
uint32_t CDBNotePage::GetTextSize()
{
    if (textSize == -1 && noteFile && key != -1)
        textSize = int32_t(noteFile->GetTextSize(key, false));
    return textSize < 0 ? 0 : uint32_t(textSize);
}

// Gives the record as stored, possibly enciphered; CFlavoredPage::GetTextHandle deciphers it. The
// caller disposes the handle.
Handle CDBNotePage::GetTextRecord() { return key == -1 ? nullptr : noteFile->ReadText(key, false); }

Handle CDBNotePage::GetFlavorIndex()
{
    if (key == -1)
        return nullptr;
    Handle container = noteFile->ReadExtText(key, false);
    // Refreshes the mask on each read, so HasFlavor agrees with the container last read. The
    // caller owns the handle returned.
    flavorMask = MaskOfContainer(container);
    return container;
}

// All handles are checked before anything is written, so false means that the page is unchanged. A
// null text is not "keep the old text": it is stored as an empty record.
bool CDBNotePage::SetFlavors(Handle text, long count, const OSType* types, const Handle* handles)
{
    for (long i = 0; i < count; ++i)
        if (!FW_CHECK(handles[i], "CDBNotePage"))
            return false;
    HandleHolder container(BuildFlavorContainer(count, types, handles));
    WriteText(text, container.get(), false);
    return true;
}

// Works on the soup in the container currently stored, not on one about to be written. So a
// release must come before the container is replaced or deleted, and a retain after the new one is
// stored.
void CDBNotePage::UpdateObjectRetains(bool release)
{
    CPageServices* services = GetPageServices();
    if (!services || key == -1)
        return;
    HandleHolder container(noteFile->ReadExtText(key, false));
    HandleHolder soup(CopyFlavorFromContainer(container.get(), kSoup));
    if (!soup.get())
        return;
    if (release)
        services->ReleaseSoupObjects(soup.get(), noteFile);
    else
        services->RetainSoupObjects(soup.get(), noteFile);
}

// Writes the text under the page's key and, when a container is given, the flavours too. A null
// container leaves the stored flavours, their mask and the object counts untouched. rawRecord says
// that the text may already be enciphered; if it turns out not to be, it is treated as plain text.
void CDBNotePage::WriteText(Handle text, Handle container, bool rawRecord)
{
    EncryptName();
    Str255 recordName;
    // The name goes into a Pascal string, whose length byte holds at most 255; longer names are
    // cut for the record only.
    size_t n = name.size() > 255 ? 255 : name.size();
    recordName[0] = uint8_t(n);
    std::memcpy(recordName + 1, name.data(), n);

    HandleHolder owned;
    Handle stored = text;
    long plainLength = text ? long(GetHandleSize(text)) : 0;
    bool enciphered = false;
    if (!text) {
        owned.reset(NewHandleOrThrow(0));
        stored = owned.get();
    } else if (rawRecord && dbcipher::IsEncryptedBlock(*text, size_t(plainLength))) {
        plainLength = long(dbcipher::PlainLengthOf(*text));
        enciphered = true;
    } else if (IsEncrypted()) {
        // Plain text on an encrypted page is always enciphered, whatever its first bytes are.
        size_t blockSize = dbcipher::BlockSizeFor(size_t(plainLength));
        owned.reset(NewHandleOrThrow(Size(blockSize)));
        // The block may be longer than the text, so the rest is zeroed rather than left with
        // whatever the new handle contained.
        std::memset(*owned.get(), 0, blockSize);
        if (plainLength)
            std::memcpy(*owned.get(), *text, size_t(plainLength));
        if (!noteFile->EncryptBlock(*owned.get(), plainLength)) {
            owned.reset(nullptr);
            RaiseException(1007, MakeMessageCode(kProgramErrorsList, 8));
        }
        stored = owned.get();
        enciphered = true;
    }

    if (container) {
        // Must precede the write, while the old soup can still be read from the file.
        UpdateObjectRetains(true);
        flavorMask = MaskOfContainer(container);
    }
    try {
        noteFile->WriteText(key, stored, recordName);
        if (container)
            noteFile->WriteExtText(key, container);
    } catch (...) {
        // The soup that stays stored keeps its objects.
        if (container) {
            // It is not known which container is stored now, so the mask is marked as not computed
            // and the retains are taken again from what the file holds.
            flavorMask = 0;
            UpdateObjectRetains(false);
        }
        throw;
    }
    // The plain length, also for an enciphered record, so that GetTextSize does not report the
    // block's header and padding.
    textSize = int32_t(plainLength);
    textEnciphered = enciphered ? 1 : 0;
    if (container) {
        // Retain before purge: an object used by both the old and the new soup has just been
        // released and would count as unused if the purge came first.
        UpdateObjectRetains(false);
        if (CPageServices* services = GetPageServices())
            services->PurgeUnusedObjects(noteFile);
    }
}

// Gives up the page's records without flags or notices. Key and identifier are reset, so a second
// call does nothing. The release comes before DeleteText because it reads the stored soup.
void CDBNotePage::DiscardRecords()
{
    if (key != -1) {
        UpdateObjectRetains(true);
        if (CPageServices* services = GetPageServices())
            services->PurgeUnusedObjects(noteFile);
        noteFile->DeleteText(key);
        key = -1;
    }
    if (pageID != kNoPageID)
        noteFile->RemoveID(pageID);
    pageID = kNoPageID;
}

// Brings the stored text in line with the page's encryption after the name has been handled. With
// decryptOnly the text is made plain even though the page still counts as encrypted.
void CDBNotePage::UpdateNameEncryption(bool decryptOnly)
{
    CDBEntry::UpdateNameEncryption(decryptOnly);
    if (!decryptOnly && IsEncrypted() == (textEnciphered != 0))
        return;
    HandleHolder text;
    try {
        // Built directly, not through NewPageGetter, so that a missing key shows up as 1008 and
        // can be judged below. The read also sets textEnciphered from the record itself, which the
        // tests further down rely on.
        CFlavoredPage getter(this);
        bool isCopy = false;
        text.reset(getter.GetTextHandle(&isCopy));
    } catch (const CException& e) {
        // The record is enciphered and is meant to stay so: there is nothing to convert.
        if (e.error == 1008 && !decryptOnly && IsEncrypted())
            return;
        throw;
    }
    if (!FW_CHECK(text.get(), "CDBNotePage"))
        return;
    if (decryptOnly || !IsEncrypted()) {
        if (textEnciphered) {
            Str255 recordName;
            size_t n = name.size() > 255 ? 255 : name.size();
            recordName[0] = uint8_t(n);
            std::memcpy(recordName + 1, name.data(), n);
            try {
                // Goes straight to the file because this class's WriteText would encipher the text
                // again while IsEncrypted is true.
                noteFile->WriteText(key, text.get(), recordName);
            } catch (...) {
                // Flavours that cannot be deciphered keep the text enciphered too.
                if (IsEncrypted())
                    WriteText(text.get(), nullptr, false);
                throw;
            }
            textEnciphered = 0;
        }
    } else if (!textEnciphered) {
        // The page has become encrypted while its record is plain. WriteText enciphers it, and the
        // null container leaves the flavours alone.
        WriteText(text.get(), nullptr, false);
    }
}

// Reconciles the encrypted flag with the record actually stored. The text is read only for its
// side effect of setting textEnciphered and is then dropped.
void CDBNotePage::Revalidate()
{
    try {
        CFlavoredPage getter(this);
        bool isCopy = false;
        HandleHolder text(getter.GetTextHandle(&isCopy));
    } catch (const CException& e) {
        // Error 1008 is acceptable here, since GetTextHandle has noted the enciphered state before
        // raising it.
        if (e.error != 1008)
            throw;
    }
    // The objects of the page's list are counted by the store's recount (ObjectRecount.h).
    if (!textEnciphered && IsEncrypted())
        RequireKey();
    else if (textEnciphered && !IsEncrypted())
        flags |= kPageEncrypted;
}

// Deletes the stored data while the object lives on, marked as deleted. With key at -1, later
// reads of text or flavours through this page give null.
void CDBNotePage::DeleteData()
{
    if (!FW_CHECK(key != -1, "CDBNotePage"))
        return;
    UpdateObjectRetains(true);
    if (CPageServices* services = GetPageServices())
        services->PurgeUnusedObjects(noteFile);
    noteFile->DeleteText(key);
    if (pageID != kNoPageID)
        noteFile->RemoveID(pageID);
    pageID = kNoPageID;
    key = -1;
    // Separate calls, so that the deselecting and hiding notices go out one after the other, ahead
    // of the notice that the data is deleted. A lock does not stop them, since SetFlags guards
    // only the lock and encryption bits.
    SetFlags(flags | kPageDeleted);
    SetFlags(flags & ~kPageSelected);
    SetFlags(flags & ~kPageShown);
    DBChangeInfo info;
    info.entry1 = this;
    BroadcastChange(long(dbnotice::kPageDataDeleted), &info);
    MarkChanged(kStructureChanged);
}

// ---- CFlavoredPage ---------------------------------------------------------------------------

CFlavoredPage::~CFlavoredPage()
{
    if (flavorIndex)
        DisposeHandle(flavorIndex);
}

// The container is read once and kept until the getter is destroyed, so a getter does not see
// flavours written after its first read.
Handle CFlavoredPage::FlavorIndex()
{
    if (!flavorIndex)
        flavorIndex = page->GetFlavorIndex();
    return flavorIndex;
}

bool CFlavoredPage::IsUnicode() { return page->HasFlavor(kUnicodeMark); }

// Returns the plain text in a handle the caller owns. The page learns the enciphered state and the
// plain size on the way, which GetTextSize and UpdateNameEncryption use later.
Handle CFlavoredPage::GetTextHandle(bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    Handle text = page->GetTextRecord();
    if (!text)
        RaiseException(memFullErr, 0);
    size_t size = size_t(GetHandleSize(text));
    bool enciphered = dbcipher::IsEncryptedBlock(*text, size);
    // What the record is stays known also when it cannot be deciphered (no key yet).
    page->SetTextEnciphered(enciphered);
    if (enciphered) {
        // The length stated in the block is checked against the bytes after its header before
        // deciphering, since the handle is later resized to it. The handle is disposed before
        // raising because the caller never receives it.
        uint32_t plain = dbcipher::PlainLengthOf(*text);
        if (plain > size - dbcipher::kBlockHeaderSize || !page->GetNoteFile()
            || !page->GetNoteFile()->DecryptBlock(*text, long(size))) {
            DisposeHandle(text);
            RaiseException(1008, MakeMessageCode(kProgramErrorsList, 9));
        }
        // Deciphering happens in place with the text at the start of the handle, so shrinking it
        // cuts off the rest of the block.
        SetHandleSize(text, Size(plain));
        size = plain;
    }
    page->SetTextSize(long(size));
    return text;
}

// Results are copies the caller owns, or null when the flavour is absent. 'SOUP' is converted for
// use outside the page's store and needs the page services, while 'KVSO' gives the same stored
// data unconverted and works without them.
Handle CFlavoredPage::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    if (type == kSoup) {
        HandleHolder stored(CopyFlavorFromContainer(FlavorIndex(), kSoup));
        CPageServices* services = GetPageServices();
        if (!stored.get() || !services)
            return nullptr;
        return services->ExportObjectSoup(stored.get(), page->GetObjectDB());
    }
    if (type == kStoredSoup)
        return CopyFlavorFromContainer(FlavorIndex(), kSoup);
    return CopyFlavorFromContainer(FlavorIndex(), type);
}
