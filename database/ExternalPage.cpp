/*
 * Implements pages whose content is a file on disk, or a picture held without one. Kind and dates
 * are read from the file when first asked for and then cached; GetFileKind serves the type, kind
 * name and text getter, while RefreshCachedDates stands behind the date getters and IsBroken. Most
 * queries turn a file that cannot be reached into a default value, whereas a refresh of the kind,
 * opening text and exporting let the exception through.
 */
#include "database/ExternalPage.h"

#include "database/ExportFile.h"
#include "database/FlavoredPicture.h"
#include "database/FlavoredTextFile.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/events/events.h"
#include "platform/files/dates.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "views/FileUtilities.h"

#include <memory>

namespace {

// A tick is about a sixtieth of a second, so cached dates serve for about ten seconds.
constexpr uint32_t kDateCacheTicks = 601;

// Kind names ("STR#" 602).
constexpr short kTextFileKindName = 7;
constexpr short kPictureFileKindName = 5;
constexpr short kMovieFileKindName = 6;
constexpr short kOtherFileKindName = 8;

// Converts to local time, keeping the UTC seconds when the conversion fails.
uint32_t LocalSeconds(const UTCDateTime& utc)
{
    UInt32 local = 0;
    if (ConvertUTCToLocalTime(utc.lowSeconds, &local) != noErr)
        return utc.lowSeconds;
    return local;
}

} // namespace

void CDBPageExternal::Init(CNoteFileRecords* file, CDBTopic* parent)
{
    CDBPage::Init(file, parent);
    // Kind 0 means not classified yet, and datesRead forces the first date query to look at the
    // file whatever the tick count is.
    fileKind = 0;
    lastDateCheck = 0;
    cachedModificationDate = cachedCreationDate = 0;
    broken = 1;
    datesRead = false;
}

// On failure both outputs keep their former values, which lets the caller hold on to older dates.
bool CDBPageExternal::ReadFileDates(const CFileRef& ref, uint32_t& modified, uint32_t& created)
{
    try {
        UTCDateTime m, c;
        ref.GetDates(&m, &c);
        modified = LocalSeconds(m);
        created = LocalSeconds(c);
        return true;
    } catch (const CException&) {
        return false;
    }
}

uint8_t CDBPageExternal::GetFileKind(bool refresh)
{
    if (!HasFile()) {
        if (fileKind == 0)
            fileKind = kFileKindUnknown;
        return fileKind;
    }
    // The kind is settled once; only a refresh classifies the file again.
    if (fileKind != 0 && !refresh)
        return fileKind;
    try {
        CFileRef ref;
        GetFileRef(ref, !refresh);
        // For a file page the file's own Finder label wins over the stored one. It is taken before
        // classification, so it stays even if that fails.
        if (GetKindTag() == kKindFilePage)
            label = short(ref.GetLabel() & 7); // stored as it is, no notice
        fileKind = uint8_t(ClassifyFile(ref, refresh));
    } catch (const CException&) {
        // A caller that asked for a refresh learns of the failure; the others get the unknown
        // kind.
        if (refresh)
            throw;
        fileKind = kFileKindUnknown;
    }
    return fileKind;
}

OSType CDBPageExternal::GetFileType()
{
    switch (GetFileKind(false)) {
    case kFileKindText:
    case kFileKindHTML:
        return FourCC("TEXT");
    case kFileKindPicture:
        return FourCC("PICT");
    case kFileKindRTF:
        return FourCC("RTF ");
    default:
        return 0;
    }
}

uint32_t CDBPageExternal::GetTextSize()
{
    // Uses the cached kind without finding it out, so a page not classified yet counts as 0 here,
    // as do RTF files.
    if (fileKind != kFileKindText && fileKind != kFileKindHTML)
        return 0;
    try {
        CFileRef ref;
        GetFileRef(ref, true);
        uint64_t size = 0;
        // A size beyond 32 bits is reported as 0, not cut to its low bits.
        if (qb::forks::DataForkSize(ref.GetPath(), size) != noErr || size > 0xFFFFFFFFu)
            return 0;
        return uint32_t(size);
    } catch (const CException&) {
        return 0;
    }
}

void CDBPageExternal::RefreshCachedDates()
{
    uint32_t now = TickCount();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    if (datesRead && uint32_t(now - lastDateCheck) < kDateCacheTicks)
        return;
    // Recorded before the attempt, so a missing file is also looked for only once per interval and
    // not at each query.
    lastDateCheck = now;
    datesRead = true;
    try {
        CFileRef ref;
        GetFileRef(ref, true);
        uint32_t m, c;
        if (ReadFileDates(ref, m, c)) {
            cachedModificationDate = m;
            cachedCreationDate = c;
        }
    } catch (const CException&) {
        // A missing file reads as broken; the cache keeps its dates.
    }
}

uint32_t CDBPageExternal::GetModificationDate() const
{
    // Refreshing alters the caches, which this const interface does not allow without the cast.
    auto* self = const_cast<CDBPageExternal*>(this);
    self->RefreshCachedDates();
    return cachedModificationDate;
}

uint32_t CDBPageExternal::GetCreationDate() const
{
    auto* self = const_cast<CDBPageExternal*>(this);
    self->RefreshCachedDates();
    return cachedCreationDate;
}

bool CDBPageExternal::IsBroken() const
{
    auto* self = const_cast<CDBPageExternal*>(this);
    // The refresh tries to reach the file first, so the flag may lag behind the disk by the cache
    // interval.
    self->RefreshCachedDates();
    return broken != 0;
}

// Drops the encryption flag from whatever is passed in, so it cannot be set on such a page by this
// route.
void CDBPageExternal::SetFlags(uint16_t newFlags) { CDBPage::SetFlags(uint16_t(newFlags & ~kPageEncrypted)); }

Handle CDBPageExternal::GetTextRecord()
{
    // External pages have no text record, so calling this is an error and yields null.
    FW_CHECK(0, "CDBPage.h");
    return nullptr;
}

Handle CDBPageExternal::GetFlavorIndex()
{
    FW_CHECK(0, "CDBPage.h");
    return nullptr;
}

short CDBPageExternal::GetKindName() const
{
    switch (const_cast<CDBPageExternal*>(this)->GetFileKind(false)) {
    case kFileKindText:
    case kFileKindHTML:
    case kFileKindRTF:
        return kTextFileKindName;
    case kFileKindPicture:
        return kPictureFileKindName;
    case kFileKindMovie:
        return kMovieFileKindName;
    default:
        return kOtherFileKindName;
    }
}

// Returns a new object that the caller must delete, or null when the content is not offered as
// text. Files of unknown kind are still tried as text.
CFlavoredText* CDBPageExternal::NewTextGetter()
{
    if (HasFile()) {
        CFileRef ref;
        GetFileRef(ref, false);
        switch (GetFileKind(false)) {
        case kFileKindUnknown:
        case kFileKindText:
        case kFileKindHTML:
        case kFileKindRTF:
            return new CFlavoredTextFile(ref.GetPath(), false);
        default:
            // Pictures in files are drawn by the picture drawer of the panes above.
            return nullptr;
        }
    }
    // Without a file only a picture is expected here.
    if (!FW_CHECK(fileKind == kFileKindPicture, "CDBPage"))
        return nullptr;
    Handle picture = GetPicture();
    return picture ? new CFlavoredPictureHandle(picture, true) : nullptr;
}

bool CDBPageExternal::HasFlavor(OSType type)
{
    // A picture or movie file has no getter, so the answer for it is false.
    std::unique_ptr<CFlavoredText> getter(NewTextGetter());
    return getter && getter->HasFlavor(type);
}

bool CDBPageExternal::ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName)
{
    // Only a plain copy is handled here; combined exports go through the base class.
    if (append != kAppendNone)
        return CDBPage::ExportToFile(file, answer, append, includeName);
    if (!FW_CHECK(!includeName, "CDBPage"))
        return false;
    // Everything is read before the destination is opened, so an unreadable source creates no
    // temporary file.
    std::vector<uint8_t> data, fork;
    if (HasFile()) {
        CFileRef ref;
        GetFileRef(ref, false);
        std::string path = ref.GetPath();
        RaiseOnOSErr(qb::forks::ReadDataFork(path, data));
        RaiseOnOSErr(qb::forks::ReadResourceFork(path, fork));
    } else {
        Handle picture = GetPicture();
        if (!picture)
            RaiseOnOSErr(resNotFound);
        data.assign(*picture, *picture + GetHandleSize(picture));
        // The handle from GetPicture belongs to the caller and is released once its bytes are
        // copied.
        DisposeHandle(picture);
        file.fileType = GetFileType();
        file.fileCreator = FourCC("ttxt");
    }
    // The copy replaces an existing file only when it is complete.
    file.Open(false);
    try {
        if (!data.empty())
            file.Write(data.data(), data.size());
        file.Commit();
    } catch (...) {
        file.Abandon();
        throw;
    }
    // Written after Commit, because only then is the file at Path the new one, and Commit replaces
    // or removes the sidecar that stood there.
    if (!fork.empty())
        RaiseOnOSErr(qb::forks::WriteResourceFork(file.Path(), fork));
    return true;
}
