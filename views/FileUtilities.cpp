/*
 * Answers catalogue questions, replaces resources, makes legal and unique names, computes
 * checksums, classifies files and sends Apple events to the Finder and other programs. Many
 * failures are raised through RaiseOnOSErr or RaiseError, though GetFullPath and GetDirectoryName
 * return their error. The name functions share templates that run on Roman bytes or UTF-16 units,
 * and both unique-name functions hand UniqueName a test for whether a candidate is free.
 * ClassifyFile goes from cheap evidence to costly: file type, extension, then importer and
 * content.
 */
#include "views/FileUtilities.h"

#include "framework/AppleEvent.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/MappedFile.h"
#include "platform/aliases/aliases.h"
#include "platform/appleevents/aecodes.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "platform/process/gestalt.h"
#include "platform/resources/resources.h"
#include "platform/text/compare.h"
#include "platform/url/url.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr size_t kMaxFileName = 31;
constexpr size_t kMaxExtension = 10;

std::u16string ToU16(const CString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.GetChars()), size_t(s.GetLength()));
}

CString FromU16(const std::u16string& s)
{
    CString out;
    out.AssignUnicode(reinterpret_cast<const UniChar*>(s.data()), long(s.size()));
    return out;
}

std::u16string FromPString(ConstStr255Param p) { return ToU16(CString(p)); }

void ToPString(const std::u16string& s, Str255 out) { FromU16(s).GetPString(out); }

// The same rules over Roman bytes and over UTF-16 units: both are sequences of characters.
template <class Str> Str ExtensionOf(const Str& name)
{
    // The limit of 10 includes the dot, and a longer tail counts as part of the stem. A leading
    // dot does start an extension here: ".gif" is all extension, with an empty stem.
    size_t dot = name.rfind(typename Str::value_type('.'));
    if (dot == Str::npos || name.size() - dot > kMaxExtension)
        return Str();
    return name.substr(dot);
}

// The first `length` units of a name; a cut never leaves half of a UTF-16 surrogate pair.
template <class Str> Str Leading(const Str& name, size_t length)
{
    if (length >= name.size())
        return name;
    // A high surrogate in last place would lose its partner, so it is dropped too and the result
    // is one unit shorter than asked.
    if constexpr (sizeof(typename Str::value_type) == 2) {
        if (length > 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF)
            --length;
    }
    return name.substr(0, length);
}

// Shortens first, then replaces forbidden characters and trims. The result can be empty, for
// instance for "///" or "..", so callers must be ready for that.
template <class Str> void MakeLegal(Str& name)
{
    using C = typename Str::value_type;
    if (name.size() >= kMaxFileName + 1) {
        size_t dot = name.rfind(C('.'));
        if (dot != Str::npos && dot > 0 && name.size() - dot <= kMaxFileName) {
            Str ext = name.substr(dot);
            // A 40-character name ending in ".tiff" keeps its first 26 characters plus those 5,
            // giving 31. The test above keeps the subtraction from going below zero.
            name = Leading(name, kMaxFileName - ext.size()) + ext;
        } else {
            name = Leading(name, kMaxFileName);
        }
    }
    for (C& c : name)
        if ((c >= 0 && c < 32) || c == C('/') || c == C(':'))
            c = C(' ');
    while (!name.empty() && name.back() == C(' '))
        name.pop_back();
    // "." and ".." name folders, never a file of ours.
    if (std::all_of(name.begin(), name.end(), [](C c) { return c == C('.'); }))
        name.clear();
}

// The legal name, or the first free numbered form of it; `isFree` tells whether a name is free.
bool UniqueName(
    std::u16string name, const std::function<bool(const std::u16string&)>& isFree, std::u16string& out)
{
    MakeLegal(name);
    // The extension of the cleaned name: numbered names keep exactly what the legal one ends in.
    std::u16string ext = ExtensionOf(name);
    std::u16string stem;
    // An empty name skips the first test and goes straight to numbering, so its first candidate is
    // just a space and 1.
    if (!name.empty()) {
        if (isFree(name)) {
            out = name;
            return true;
        }
        // Up to 29 characters leave room for a two-character number within 31. Longer names are
        // cut to 26 including the extension, and "..." and the number bring them back to 31: a
        // 31-character name ending in ".gif" keeps 22 characters of its stem.
        if (name.size() < 30) {
            stem = name.substr(0, name.size() - ext.size());
        } else {
            stem = Leading(name, 26 - ext.size()) + u"...";
        }
    }
    for (int i = 1; i <= 99; ++i) {
        // Both forms take two characters: "Map.gif" becomes "Map 1.gif" and later "Map10.gif",
        // with no space before two digits.
        std::u16string number = i < 10 ? std::u16string(u" ") + char16_t(u'0' + i)
                                       : std::u16string { char16_t(u'0' + i / 10), char16_t(u'0' + i % 10) };
        std::u16string candidate = stem + number + ext;
        if (isFree(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// Index 0 looks up `name` inside the folder dirID. Index -1 ignores the name on input, describes
// the folder dirID itself and writes its name into `name`, so the buffer must hold a full Str255.
OSErr CatInfo(SInt16 vRefNum, SInt32 dirID, short index, Str255 name, CInfoPBRec& pb)
{
    pb = CInfoPBRec();
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioVRefNum = vRefNum;
    pb.dirInfo.ioFDirIndex = index;
    pb.dirInfo.ioDrDirID = dirID;
    return PBGetCatInfoSync(&pb);
}

std::string PathOfSpec(const FSSpec& spec)
{
    std::string path;
    RaiseOnOSErr(qb::files::PathOf(spec, path));
    return path;
}

std::string PathOfRef(const CFileRef& ref) { return ref.GetPath(); }

bool ExtensionIs(const Str255 ext, const char* wanted)
{
    Str255 w;
    w[0] = UInt8(std::strlen(wanted));
    std::memcpy(w + 1, wanted, w[0]);
    return EqualString(ext, w, false, false);
}

} // namespace

// ---- Items and folders ----

SInt32 GetFolderIDOfFile(const FSSpec& spec)
{
    Str255 name;
    std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
    CInfoPBRec pb;
    RaiseOnOSErr(CatInfo(spec.vRefNum, spec.parID, 0, name, pb));
    // For a folder this is its own ID, not its parent's; MakeUniqueFileSpec relies on that to look
    // inside it.
    return pb.dirInfo.ioDrDirID;
}

bool IsInTrash(const FSSpec& spec) { return qb::files::IsInTrash(PathOfSpec(spec)); }

bool IsTrashFolder(const FSSpec& spec)
{
    std::string path = PathOfSpec(spec);
    OSErr err = noErr;
    std::string trash = qb::files::TrashFolderFor(path, false, err);
    if (trash.empty())
        return false;
    // Compared as file references, so two spellings of the path to one folder still match.
    FSRef a, b;
    return qb::files::MakeFSRef(path, a) == noErr && qb::files::MakeFSRef(trash, b) == noErr
        && FSCompareFSRefs(&a, &b) == noErr;
}

bool IsFileLocked(const FSSpec& spec)
{
    HParamBlockRec pb;
    Str255 name;
    std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
    pb.fileParam.ioNamePtr = name;
    pb.fileParam.ioVRefNum = spec.vRefNum;
    pb.fileParam.ioDirID = spec.parID;
    RaiseOnOSErr(PBHGetFInfoSync(&pb));
    if (pb.fileParam.ioFlAttrib & kioFlAttribLockedMask)
        return true;
    HParamBlockRec vol;
    vol.volumeParam.ioVRefNum = spec.vRefNum;
    RaiseOnOSErr(PBHGetVInfoSync(&vol));
    return (vol.volumeParam.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask)) != 0;
}

// Climbs from dirID to the volume's root, putting each folder's name in front, so the folder Docs
// in the root Disk gives "Disk/Docs/". `out` is filled only after the whole climb succeeds; on an
// error it stays empty.
OSErr GetFullPath(SInt32 dirID, SInt16 vRefNum, Str255 out)
{
    out[0] = 0;
    std::string path; // Roman bytes
    for (SInt32 dir = dirID;;) {
        Str255 name = { 0 };
        CInfoPBRec pb;
        if (OSErr err = CatInfo(vRefNum, dir, -1, name, pb)) {
            return err;
        }
        path.insert(0, std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "/");
        if (path.size() > 254)
            return errFSNameTooLong; // never a shortened path
        if (dir == fsRtDirID)
            break;
        dir = pb.dirInfo.ioDrParID;
        if (dir == fsRtParID)
            break;
    }
    out[0] = UInt8(path.size());
    std::memcpy(out + 1, path.data(), path.size());
    return noErr;
}

OSErr GetDirectoryName(SInt32 dirID, SInt16 vRefNum, Str255 out)
{
    out[0] = 0;
    CInfoPBRec pb;
    OSErr err = CatInfo(vRefNum, dirID, -1, out, pb);
    // The call writes straight into `out`, so a failure clears whatever it may have left there.
    if (err)
        out[0] = 0;
    return err;
}

bool EqualFileSpecs(const FSSpec& a, const FSSpec& b)
{
    return a.vRefNum == b.vRefNum && a.parID == b.parID && IdenticalString(a.name, b.name, nullptr) == 0;
}

// ---- Resources ----

OSErr CheckResErrorIgnoringNotFound()
{
    OSErr err = ResError();
    if (err == noErr || err == resNotFound)
        return err;
    // RaiseError leaves this function, so resource loading is switched back on first for callers
    // that had turned it off.
    SetResLoad(true);
    RaiseError(err);
}

void RemoveResourceIfPresent(ResType type, ResID id)
{
    // With loading off, Get1Resource finds the resource without reading its data from disk, and it
    // searches the current resource file only. Loading goes back on at once, since the setting
    // outlasts this call.
    SetResLoad(false);
    Handle h = Get1Resource(type, id);
    SetResLoad(true);
    if (h) {
        RemoveResource(h);
        CheckResErrorIgnoringNotFound();
        // RemoveResource only takes the entry out of the resource map; the memory is then ours to
        // free.
        DisposeHandle(h);
    }
}

// Null data just deletes the resource. Otherwise `data` must be a plain handle, not one that
// already belongs to a resource, or AddResource refuses it.
OSErr ReplaceResource(Handle data, ResType type, ResID id, ConstStr255Param name)
{
    RemoveResourceIfPresent(type, id);
    if (!data)
        return noErr;
    AddResource(data, type, id, name);
    CheckResErrorIgnoringNotFound();
    WriteResource(data);
    // The write must come first, as a detached handle no longer belongs to the file. Detaching
    // leaves the caller owning `data`, which would otherwise be freed with the resource file.
    DetachResource(data);
    return CheckResErrorIgnoringNotFound();
}

// ---- Names ----

void GetFileExtension(ConstStr255Param name, Str255 extension)
{
    std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
    std::string ext = ExtensionOf(s);
    extension[0] = UInt8(ext.size());
    std::memcpy(extension + 1, ext.data(), ext.size());
}

void MakeLegalFileName(Str255 name)
{
    std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
    // Bytes as unsigned characters, so that Roman letters above 0x7F stay letters.
    std::basic_string<unsigned char> u(s.begin(), s.end());
    MakeLegal(u);
    name[0] = UInt8(u.size());
    std::memcpy(name + 1, u.data(), u.size());
    if (u.size() < 255)
        name[u.size() + 1] = 0;
}

void MakeLegalFileName(CString& name)
{
    std::u16string u = ToU16(name);
    MakeLegal(u);
    name = FromU16(u);
}

bool MakeUniqueFileSpec(const FSSpec& folder, ConstStr255Param name, FSSpec* out)
{
    SInt32 folderID = GetFolderIDOfFile(folder);
    // Worked on the name's characters (each Roman byte is one UniChar).
    std::u16string u = FromPString(name);
    std::u16string found;
    auto isFree = [&](const std::u16string& candidate) {
        Str255 p;
        ToPString(candidate, p);
        // fnfErr means that the folder exists but the item does not, and `out` is then already a
        // valid spec for it. UniqueName stops at the first free candidate, so the last spec
        // written is the one wanted and `found` goes unread.
        OSErr err = FSMakeFSSpec(folder.vRefNum, folderID, p, out);
        if (err == fnfErr)
            return true;
        RaiseOnOSErr(err);
        return false;
    };
    return UniqueName(u, isFree, found);
}

bool MakeUniqueFileRef(const CFileRef& folder, const CString& name, CFileRef& out)
{
    // Worked on the Unicode name itself, so that characters outside Mac OS Roman survive.
    std::u16string found;
    auto isFree
        = [&](const std::u16string& candidate) { return !CFileRef(folder, FromU16(candidate)).Exists(); };
    if (!UniqueName(ToU16(name), isFree, found))
        return false;
    out = CFileRef(folder, FromU16(found));
    return true;
}

// Makes the extension agree with the file type: a JPEG file "photo.jpg" becomes "photo.jpeg", and
// a PICT file "map" becomes "map.pict". Types outside the table leave the name alone, and so does
// the right extension in another case, such as ".GIF".
void FixFileExtension(const CFileRef& file, CString& out)
{
    struct Wanted {
        OSType type;
        const char16_t* ext;
    };
    static const Wanted kWanted[]
        = { { FourCC("PICT"), u".pict" }, { FourCC("PICS"), u".pics" }, { FourCC("GIFf"), u".gif" },
              { FourCC("PNGf"), u".png" }, { FourCC("TIFF"), u".tiff" }, { FourCC("BMPf"), u".bmp" },
              { FourCC("JPEG"), u".jpeg" }, { FourCC("PDF "), u".pdf" }, { FourCC("MooV"), u".mov" } };
    file.GetName(out);
    OSType type = file.GetFileType();
    const char16_t* wanted = nullptr;
    for (const Wanted& w : kWanted)
        if (w.type == type)
            wanted = w.ext;
    if (!wanted)
        return;
    std::u16string name = ToU16(out);
    std::u16string present = ExtensionOf(name);
    Str255 a, b;
    ToPString(present, a);
    ToPString(wanted, b);
    if (!present.empty() && EqualString(a, b, false, false))
        return;
    name.erase(name.size() - present.size());
    std::u16string w(wanted);
    if (name.size() + w.size() > 255)
        name.resize(255 - w.size());
    out = FromU16(name + w);
}

// ---- Checksums ----

UInt32 Adler32Update(const void* bytes, long length, UInt32 value)
{
    if (!FW_CHECK(bytes, "ExtraLibrary3"))
        return value;
    if (length <= 0)
        return value;
    // `value` is the running sum, so feeding blocks in order gives the same result as one call
    // over all the bytes. A new sum starts at 1.
    return UInt32(adler32(value, static_cast<const Bytef*>(bytes), uInt(length)));
}

UInt32 Adler32OfHandle(Handle h) { return Adler32Update(*h, long(GetHandleSize(h)), 1); }

UInt32 Adler32OfFile(const CFileRef& file)
{
    if (std::unique_ptr<MappedFile> mapped { file.MapFile() })
        return Adler32Update(mapped->GetBytes(), long(mapped->GetLength()), 1);
    short fork = file.OpenDataFork(fsRdPerm);
    Handle buffer = NewHandle(16384);
    if (!buffer) {
        FSClose(fork);
        RaiseError(memFullErr);
    }
    // FSRead is given the raw pointer *buffer, so the block must not move.
    HLockHi(buffer);
    UInt32 value = 1;
    try {
        RaiseOnOSErr(SetFPos(fork, fsFromStart, 0));
        for (;;) {
            long count = 16384;
            OSErr err = FSRead(fork, &count, *buffer);
            if (err != noErr && err != eofErr)
                RaiseError(err);
            // At the end of the file FSRead returns eofErr along with the bytes it did read, so
            // they are added before the loop ends. A 40000-byte file gives blocks of 16384, 16384
            // and 7232.
            if (count > 0)
                value = Adler32Update(*buffer, count, value);
            if (err == eofErr || count == 0)
                break;
        }
    } catch (...) {
        DisposeHandle(buffer);
        FSClose(fork);
        throw;
    }
    DisposeHandle(buffer);
    FSClose(fork);
    return value;
}

// ---- Classification ----

namespace {

// Printable ASCII, tabs and line ends add 1, while a single zero byte cancels ten of them. Form
// feed and escape are neutral.
signed char ScoreA(UInt8 b)
{
    if (b == 0)
        return -10;
    if (b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E))
        return 1;
    if (b == 0x0C || b == 0x1B)
        return 0;
    if (b < 0x80)
        return -5;
    return b <= 0x9F ? 0 : -1;
}

// Differs from ScoreA only from 0x80 up: the neutral bytes are 0xC0 and above instead of 0x80 to
// 0x9F.
signed char ScoreB(UInt8 b)
{
    if (b < 0x80)
        return ScoreA(b);
    return b >= 0xC0 ? 0 : -1;
}

} // namespace

// The file type has the first say. An extension fills in an unknown kind or narrows text to HTML
// or RTF, so a TEXT file "a.html" is HTML while a GIFf file of that name stays a picture. Only a
// deep call tries an importer or reads the content.
FileKind ClassifyFile(const CFileRef& file, bool deep)
{
    if (file.IsFolder())
        return kFileKindUnknown;
    FileKind kind = kFileKindUnknown;
    switch (file.GetFileType()) {
    case FourCC(".SGI"):
    case FourCC("8BPS"):
    case FourCC("BMPf"):
    case FourCC("GIFf"):
    case FourCC("JPEG"):
    case FourCC("PDF "):
    case FourCC("PICS"):
    case FourCC("PICT"):
    case FourCC("PNGf"):
    case FourCC("PNTG"):
    case FourCC("TIFF"):
    case FourCC("TPIC"):
    case FourCC("qdgx"):
    case FourCC("qtif"):
        kind = kFileKindPicture;
        break;
    case FourCC("APPL"):
    case FourCC("rsrc"):
        kind = kFileKindBinary;
        break;
    case FourCC("MooV"):
        kind = kFileKindMovie;
        break;
    case FourCC("RTF "):
        kind = kFileKindRTF;
        break;
    case FourCC("TEXT"):
    case FourCC("ttro"):
    case FourCC("utxt"):
        kind = kFileKindText;
        break;
    default:
        break;
    }

    CString nameString;
    file.GetName(nameString);
    Str255 name, dotted, ext;
    nameString.GetPString(name);
    GetFileExtension(name, dotted);
    // Drops the dot: ".gif" of length 4 becomes "gif" of length 3.
    ext[0] = dotted[0] ? UInt8(dotted[0] - 1) : 0;
    std::memcpy(ext + 1, dotted + 2, ext[0]);
    auto any = [&](std::initializer_list<const char*> list) {
        for (const char* e : list)
            if (ExtensionIs(ext, e))
                return true;
        return false;
    };
    if (kind == kFileKindUnknown && any({ "txt" }))
        kind = kFileKindText;
    if ((kind == kFileKindUnknown || kind == kFileKindText) && any({ "html", "htm", "asp", "js", "shtml" }))
        kind = kFileKindHTML;
    if ((kind == kFileKindUnknown || kind == kFileKindText) && any({ "rtf", "rtfd" }))
        kind = kFileKindRTF;
    if (kind == kFileKindUnknown
        && any({ "jpg", "jpeg", "gif", "pict", "tiff", "tif", "sgi", "bmp", "png", "pdf" }))
        kind = kFileKindPicture;
    if (kind == kFileKindUnknown && any({ "qtvr", "mov", "avi", "mp3", "aiff" }))
        kind = kFileKindMovie;
    if (kind == kFileKindUnknown && any({ "c", "cpp", "h", "cc", "p", "cp", "java", "txt" }))
        kind = kFileKindText;
    if (!deep)
        return kind;

    SInt32 qt = 0;
    // The upper half of the response holds the version, so this needs QuickTime 2.5 or later.
    if (kind == kFileKindUnknown && Gestalt(gestaltQuickTimeVersion, &qt) == noErr && (qt >> 16) >= 0x0250) {
        FSSpec spec;
        ComponentInstance importer = nullptr;
        if (file.GetFSSpec(&spec) == noErr && GetGraphicsImporterForFile(&spec, &importer) == noErr
            && importer) {
            CloseComponent(importer);
            kind = kFileKindPicture;
        }
    }
    if (kind != kFileKindUnknown)
        return kind;

    short fork = file.OpenDataFork(fsRdPerm);
    long length = 0;
    if (GetEOF(fork, &length) != noErr) {
        FSClose(fork);
        return kind;
    }
    UInt8 bytes[1024];
    long n = std::min<long>(length, long(sizeof bytes));
    OSErr err = n > 0 ? FSRead(fork, &n, bytes) : OSErr(noErr);
    if (err == noErr || err == eofErr) {
        long a = 0, b = 0;
        for (long i = 0; i < n; ++i) {
            a += ScoreA(bytes[i]);
            b += ScoreB(bytes[i]);
        }
        // Text needs an average score of at least 2/3 on either scale. With 800 letters and 200
        // bytes of 0xE9, a is 600 and 1800 is below 2000, but b is 800 and 2400 is not, so the
        // file is text. An empty file, with 0 on both sides, is text too.
        kind = (3 * a < 2 * n && 3 * b < 2 * n) ? kFileKindBinary : kFileKindText;
    }
    // Above 5 MB the sample is overruled. Kinds found by type, extension or importer have returned
    // before this.
    if (length > 0x500000)
        kind = kFileKindBinary;
    FSClose(fork);
    return kind;
}

// ---- The file manager and other programs ----

void OpenFileInFinder(const CFileRef& file, bool wait)
{
    // An executable, a script or a desktop entry is never started from here.
    if (qb::url::MightRunCode(PathOfRef(file)))
        RaiseError(permErr);
    SendFinderFileEvent(file, false, wait);
}

void RevealFileInFinder(const CFileRef& file)
{
    SendFinderFileEvent(file, true, false);
    ProcessSerialNumber psn;
    // If no such process is found, nothing is brought forward and no error is raised.
    if (OutgoingEvent::FindProcessBySignature(FourCC("FNDR"), FourCC("MACS"), &psn) == noErr)
        RaiseOnOSErr(SetFrontProcess(&psn));
}

void SendFinderFileEvent(const CFileRef& file, bool reveal, bool wait)
{
    OutgoingEvent event(reveal ? kAEMiscStandards : kCoreEventClass,
        reveal ? FourCC("mvis") : kAEOpenDocuments, FourCC("MACS"));
    FSSpec spec;
    RaiseOnOSErr(file.GetFSSpec(&spec));
    AliasHandle alias = nullptr;
    RaiseOnOSErr(NewAlias(nullptr, &spec, &alias));
    AEDescList list;
    OSErr err = AECreateList(nullptr, 0, false, &list);
    if (err == noErr) {
        // AEPutPtr copies from the raw pointer *alias and may move memory as it allocates, so the
        // alias is locked for the call. The list then holds its own copy, and the alias is
        // disposed of on success and failure alike.
        HLock(reinterpret_cast<Handle>(alias));
        err = AEPutPtr(&list, 0, typeAlias, *alias, GetHandleSize(reinterpret_cast<Handle>(alias)));
        HUnlock(reinterpret_cast<Handle>(alias));
    }
    DisposeHandle(reinterpret_cast<Handle>(alias));
    if (err != noErr) {
        AEDisposeDesc(&list);
        RaiseError(err);
    }
    event.PutParamDesc(keyDirectObject, &list, true);
    if (wait) {
        long replyErr = event.SendAndWait(kAEDefaultTimeout, kAECanInteract | kAECanSwitchLayer);
        RaiseOnOSErr(OSErr(replyErr));
    } else {
        event.SendNoReply(kAENeverInteract);
    }
}

// Asks a program for one property of its application object. Failures to send or in the reply are
// raised, so a normal return is true in every case, and the caller must dispose of `out`.
bool GetAppProperty(const ProcessSerialNumber& process, DescType property, DescType desiredType, AEDesc* out)
{
    OutgoingEvent event(FourCC("core"), kAEGetData, &process);
    AEDesc null, key, spec;
    null.descriptorType = typeNull;
    RaiseOnOSErr(AECreateDesc(typeType, &property, sizeof property, &key));
    // The null container stands for the application itself. The true argument has
    // CreateObjSpecifier dispose of its inputs once it succeeds, so `key` is freed here only on
    // failure.
    OSErr err = CreateObjSpecifier(FourCC("prop"), &null, formPropertyID, &key, true, &spec);
    if (err != noErr) {
        AEDisposeDesc(&key);
        RaiseError(err);
    }
    event.PutParamDesc(keyDirectObject, &spec, true);
    // The limit is in ticks: 300 is about five seconds.
    long replyErr = event.SendAndWait(300, kAENeverInteract);
    RaiseOnOSErr(OSErr(replyErr));
    event.GetReplyParamDesc(keyDirectObject, desiredType, out);
    return true;
}

bool GetAppPropertyString(const ProcessSerialNumber& process, DescType property, Str255 out)
{
    AEDesc desc;
    // typeWildCard accepts the value in whatever type it comes; GetDescPString then turns it into
    // a string.
    GetAppProperty(process, property, typeWildCard, &desc);
    GetDescPString(&desc, out, 255);
    AEDisposeDesc(&desc);
    return true;
}
