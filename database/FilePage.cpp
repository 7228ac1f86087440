/*
 * Keeps a page tied to a file on disk through an alias. File operations first resolve the alias
 * with GetFileRef, which also records in `broken` whether the file was found. Edits go out through
 * SetContentFromFlavors, which writes RTF files itself and leaves other kinds to the base class,
 * or through SetFlavors, which writes text and flavours. Both writers hold the data fork's write
 * lock while they write and refresh the page's dates afterwards, because IsFileNewer compares
 * those dates with the file's to notice changes made elsewhere.
 */
#include "database/FilePage.h"

#include "database/ExportFile.h"
#include "database/FlavoredTextFile.h"
#include "database/NoteFileRecords.h"
#include "database/PageServices.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/ToolboxCalls.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "views/Alias.h"
#include "views/FileUtilities.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kProgramErrorsList = 1025;
constexpr OSType kText = FourCC("TEXT");
constexpr OSType kUnicodeText = FourCC("utxt");
constexpr OSType kStyles = FourCC("styl");
constexpr OSType kUnicodeMark = FourCC("KVun");
constexpr OSType kSoup = FourCC("SOUP");

// Alerts ("STR#" 604 messages, "STR#" 605 button titles).
constexpr short kNoteAlert = 1;
constexpr short kCautionAlert = 2;
constexpr short kFileChangedMessage = 14;
constexpr short kNoStylesRoomMessage = 16;
constexpr short kFileInUseMessage = 17;
constexpr short kCancelTitle = 2;
constexpr short kWriteAnywayTitle = 6;
constexpr short kDontWriteTitle = 7;
constexpr short kAddResourceForkTitle = 14;
constexpr short kWithoutStylesTitle = 15;
constexpr short kLeaveUnwrittenTitle = 16;

// Answers of the alerts.
enum : short { kAnswerFirst = 1, kAnswerSecond = 2, kAnswerThird = 3 };

// The run count is the big-endian signed 16-bit number at the start of the style data: bytes 00 03
// give 3. A null handle or one shorter than two bytes counts as no runs.
long StyleRunCount(Handle styl)
{
    if (!styl || GetHandleSize(styl) < 2)
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(*styl);
    return int16_t((p[0] << 8) | p[1]);
}

// Has to run before the alert is put up, since the alert takes its parameters from what was set
// last.
void SetFileNameParam(const CFileRef& ref)
{
    CString name;
    ref.GetName(name);
    Str255 pname;
    name.GetPString(pname);
    fw::SetAlertParams(pname, nullptr, nullptr, nullptr);
}

// Holds our write lock on a file's data fork for the length of a write.
class WriteLock {
public:
    // Takes over a lock already obtained, so callers test for -1 before they construct this.
    explicit WriteLock(int id)
        : id_(id)
    {
    }
    // Runs on early returns and exceptions too, so no exit from a write leaves the file locked.
    ~WriteLock() { qb::forks::Unlock(id_); }
    // A copy would unlock the same id twice.
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int id_;
};

// Our write lock on a file page's file; -1 when another writer holds the file (only our own
// locks report that), and any other failure raised.
int LockPageFile(const std::string& path)
{
    OSErr err = noErr;
    int lock = qb::forks::LockForWriting(path, err, qb::forks::Fork::Data);
    if (lock < 0 && err != opWrErr)
        RaiseOnOSErr(err);
    return lock;
}

} // namespace

// The page owns its alias; a page that never got one deletes null, which does nothing.
CDBPageFileAlias::~CDBPageFileAlias() { delete targetAlias; }

void CDBPageFileAlias::Init(CNoteFileRecords* file, CDBTopic* parent, const FSSpec& spec)
{
    CDBPageExternal::Init(file, parent);
    targetAlias = new CAlias(spec);
    Str255 fileName;
    targetAlias->GetTargetName(fileName, false);
    // The first byte of a Pascal string is its length, so lowering it clips the name without
    // moving any bytes.
    if (fileName[0] > kMaxEntryNameLength)
        fileName[0] = kMaxEntryNameLength;
    SetNameBytes(fileName);
    // Provisional dates, which stay in place if the file's own cannot be read below.
    creationDate = modificationDate = DBNow();
    // A file that cannot be resolved does not stop the page from being made; GetFileRef has then
    // left `broken` at 1.
    try {
        RefreshDates();
        broken = 0;
    } catch (const CException&) {
    }
    cachedModificationDate = modificationDate;
    cachedCreationDate = creationDate;
    MarkChanged(kStructureChanged);
}

void CDBPageFileAlias::InitCopy(CDBPageFileAlias* source)
{
    if (!FW_CHECK(source->targetAlias, "CDBPage"))
        return;
    CopyAttributesFrom(source);
    // The copy gets an alias object of its own, because each page deletes its alias in its
    // destructor.
    targetAlias = new CAlias(reinterpret_cast<AliasHandle>(source->targetAlias->CopyAliasHandle()));
    fileKind = source->fileKind;
    modificationDate = source->modificationDate;
    source->GetViewState(viewState);
    // Only the locked bit is carried over; the source's other flags are dropped.
    flags = source->GetFlags() & kPageLocked;
}

void CDBPageFileAlias::GetFileRef(CFileRef& ref, bool quiet)
{
    // Set before anything can raise, so that each failing exit leaves the page marked broken; only
    // a completed resolution clears it.
    broken = 1;
    if (!targetAlias)
        RaiseException(1013, MakeMessageCode(kProgramErrorsList, 14));
    try {
        targetAlias->ResolveToFileRef(ref, quiet, nullptr);
    } catch (const CException& e) {
        // A cancel by the user becomes the silent error; other errors pass through unchanged.
        if (e.error == userCanceledErr)
            RaiseException(kSilentErr, 0);
        throw;
    }
    broken = 0;
}

// Resolves quietly, and a failed resolution raises to the caller. When the file is found but its
// dates cannot be read, the page keeps the dates it has.
void CDBPageFileAlias::RefreshDates()
{
    CFileRef ref;
    GetFileRef(ref, true);
    uint32_t m, c;
    if (ReadFileDates(ref, m, c)) {
        modificationDate = m;
        creationDate = c;
    }
}

void CDBPageFileAlias::SetLabel(short newLabel)
{
    if (!FW_CHECK(newLabel >= 0 && newLabel <= 7, "CDBPage"))
        return;
    if (newLabel == label || GetLocked())
        return;
    // The page's label is changed first and stays changed even if the file cannot be found or
    // labelled; the file's label is only a best effort.
    CDBPage::SetLabel(newLabel);
    try {
        CFileRef ref;
        GetFileRef(ref, true);
        ref.SetLabel(newLabel);
    } catch (const CException&) {
    }
}

// Finds out by taking the write lock and giving it back at once, so the answer holds only for that
// moment and writers still have to take the lock themselves. A file that cannot be resolved counts
// as read-only.
bool CDBPageFileAlias::IsReadOnly() const
{
    if (GetLocked())
        return true;
    try {
        CFileRef ref;
        // The cast is needed because resolving updates `broken`.
        const_cast<CDBPageFileAlias*>(this)->GetFileRef(ref, true);
        OSErr err = noErr;
        int lock = qb::forks::LockForWriting(ref.GetPath(), err, qb::forks::Fork::Data);
        if (lock < 0)
            return true;
        qb::forks::Unlock(lock);
        return false;
    } catch (const CException&) {
        return true;
    }
}

bool CDBPageFileAlias::IsFileNewer()
{
    try {
        CFileRef ref;
        GetFileRef(ref, true);
        uint32_t m, c;
        // Compares for difference, not order, so a file replaced by an older one is noticed as
        // well. A file that cannot be found or read counts as unchanged.
        return ReadFileDates(ref, m, c) && m != modificationDate;
    } catch (const CException&) {
        return false;
    }
}

CFlavoredText* CDBPageFileAlias::NewTextGetter()
{
    CFileRef ref;
    // Resolved here only so that the user can help to find the file; RefreshDates then resolves it
    // again quietly. Taking the dates when the content is fetched gives IsFileNewer the state the
    // reader started from.
    GetFileRef(ref, false);
    RefreshDates();
    return CDBPageExternal::NewTextGetter();
}

bool CDBPageFileAlias::AnswerFileInUse(const CFileRef& ref)
{
    // Another writer holds the file: nothing is written and the page keeps its dates, so the
    // edit stays the caller's to keep; in the background that is the answer at once.
    if (gInBackground)
        return false;
    fw::SetArrowCursor();
    SetFileNameParam(ref);
    short answer = fw::StandardAlertFromLists(
        kCautionAlert, kFileInUseMessage, 0, kCancelTitle, kLeaveUnwrittenTitle, 0, 1, 0);
    if (answer == kAnswerSecond)
        return false;
    // Any answer but the second abandons the operation with the silent error instead of returning
    // false.
    RaiseException(kSilentErr, 0);
}

bool CDBPageFileAlias::SetContentFromFlavors(CFlavoredText* source)
{
    uint8_t kind = GetFileKind(false);
    if (!FW_CHECK((kind == kFileKindText || kind == kFileKindHTML || kind == kFileKindUnknown
                      || kind == kFileKindRTF),
            "CDBPage"))
        return false;
    CFileRef ref;
    GetFileRef(ref, false);
    if (IsFileNewer()) {
        // In the background no alert can be shown, so the first answer stands and the write ends
        // in the silent error, leaving the changed file as it is.
        short answer = kAnswerFirst;
        if (!gInBackground) {
            fw::SetArrowCursor();
            SetFileNameParam(ref);
            answer = fw::StandardAlertFromLists(kCautionAlert, kFileChangedMessage, 0, kCancelTitle,
                kWriteAnywayTitle, kDontWriteTitle, 1, 0);
        }
        if (answer == kAnswerThird)
            return false;
        if (answer != kAnswerSecond)
            RaiseException(kSilentErr, 0);
    }
    if (kind != kFileKindRTF)
        return CDBPage::SetContentFromFlavors(source);

    // RTF: the whole file is written anew through a temporary file, under our lock. Without
    // an RTF writer nothing is written (never an empty file in place of the old one).
    CPageServices* services = GetPageServices();
    if (!services)
        return false;
    std::string path = ref.GetPath();
    int lock = LockPageFile(path);
    if (lock < 0)
        return AnswerFileInUse(ref);
    {
        WriteLock held(lock);
        CExportFile file(path);
        file.Open(false);
        try {
            services->WriteRTFToFile(*source, file);
            file.Commit();
        } catch (...) {
            // Drops the unfinished output while the lock is still held, then lets the caller see
            // the original error.
            file.Abandon();
            throw;
        }
    }
    // Picks up the date our own write gave the file; otherwise the next IsFileNewer would take
    // that write for a change from outside.
    RefreshDates();
    return true;
}

bool CDBPageFileAlias::SetFlavors(Handle text, long count, const OSType* types, const Handle* handles)
{
    CFileRef ref;
    GetFileRef(ref, false);
    std::string path = ref.GetPath();
    int lock = LockPageFile(path);
    if (lock < 0)
        return AnswerFileInUse(ref);
    {
        WriteLock held(lock);
        auto file = std::make_unique<CFlavoredTextFile>(path, true);
        bool unicode = false;
        // Everything that needs a decision is settled in this pass, before any flavour is copied,
        // so a cancel comes ahead of the first CopyFlavorTo.
        for (long i = 0; i < count; ++i) {
            if (types[i] == kUnicodeMark)
                unicode = true;
            // Styles need a resource fork, but a single run is not worth a question: a count of 1
            // passes silently, while 2 or more asks.
            if (types[i] == kStyles && !file->HasResourceFork() && StyleRunCount(handles[i]) > 1) {
                // The second answer is the cancel, so in the background a write that would lose
                // styles raises instead.
                short answer = kAnswerSecond;
                if (!gInBackground) {
                    fw::SetArrowCursor();
                    SetFileNameParam(ref);
                    answer = fw::StandardAlertFromLists(kNoteAlert, kNoStylesRoomMessage, 0,
                        kAddResourceForkTitle, kCancelTitle, kWithoutStylesTitle, 1, 2);
                }
                if (answer == kAnswerSecond)
                    RaiseException(kSilentErr, 0);
                if (answer != kAnswerThird) {
                    // The file object is released before the fork is created and then built again,
                    // so that it sees the new resource fork.
                    file.reset();
                    qb::res::CreateResFileAtPath(path);
                    RaiseOnResError();
                    file = std::make_unique<CFlavoredTextFile>(path, true);
                }
            }
        }
        // The mark among the flavours and the file's own encoding must agree; on a mismatch
        // nothing is copied, since the text would be written as the wrong flavour.
        if (file->IsUnicode()) {
            if (!FW_CHECK(unicode, "CDBPage"))
                return false;
        } else if (!FW_CHECK(!unicode, "CDBPage")) {
            return false;
        }
        // A null text stands for empty content. The substitute handle is ours and is disposed of
        // on both ways out; a handle passed in stays the caller's.
        Handle empty = nullptr;
        if (!text)
            text = empty = NewHandleOrThrow(0);
        try {
            file->CopyFlavorTo(file->IsUnicode() ? kUnicodeText : kText, text);
        } catch (...) {
            if (empty)
                DisposeHandle(empty);
            throw;
        }
        if (empty)
            DisposeHandle(empty);
        // Without a resource fork only the text is written, which is also the outcome when the
        // user chose to go on without styles.
        if (file->HasResourceFork()) {
            for (long i = 0; i < count; ++i) {
                if (types[i] == kSoup) {
                    CPageServices* services = GetPageServices();
                    // The soup is not written as given but exported against the object database
                    // first. Without services or a result this flavour is skipped and the others
                    // still go out.
                    Handle exported
                        = services ? services->ExportObjectSoup(handles[i], GetObjectDB()) : nullptr;
                    if (exported) {
                        try {
                            file->CopyFlavorTo(kSoup, exported);
                        } catch (...) {
                            DisposeHandle(exported);
                            throw;
                        }
                        DisposeHandle(exported);
                    }
                } else {
                    file->CopyFlavorTo(types[i], handles[i]);
                }
            }
        }
    }
    RefreshDates();
    return true;
}
