/*
 * Keeps settings, formats, page layout and database locations in memory and moves them to and from
 * a resource file. Init must run first, as it opens the file whose reference number the reading
 * and writing methods make current for the length of a scope. ReadPrefs and WritePrefs handle
 * these records together, while formats and locations can also be read or written alone. Word
 * Services entries are not cached: only their count is, and each call looks up ids made of a base
 * plus the index, so the ids must run without gaps.
 */
#include "database/Preferences.h"

#include "database/PageLayout.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "views/Alias.h"
#include "views/FileUtilities.h"
#include "views/WindowConstraints.h"

#include <cstring>
#include <vector>

namespace {

constexpr short kDatabaseStrings = 600;
constexpr short kPrefsFileNameIndex = 6;
constexpr OSType kPrefsFileType = FourCC("pref");
constexpr OSType kOlderCreator = FourCC("zMKT");
constexpr ResType kPrefType = FourCC("pref");
constexpr ResType kAliasType = FourCC("alis");
constexpr ResType kIconType = FourCC("SICN");
constexpr ResType kVersionType = FourCC("vers");
constexpr ResType kFormatsType = FourCC("ZFRM");
constexpr ResType kLocationsType = FourCC("DBLO");
constexpr ResID kSettingsID = 401;
constexpr ResID kOldSettingsID = 400;
constexpr ResID kPageLayoutID = 402;
constexpr ResID kDefaultSettingsID = 100;
constexpr ResID kPatternAliasID = 500;
constexpr ResID kFormatsID = 400;
constexpr ResID kLocationsID = 400;
constexpr ResID kOldDatabaseAliasID = 400;
constexpr ResID kWordServiceAliasBase = 1000;
constexpr ResID kWordServiceIconBase = 264;
constexpr short kMaxWordServices = 100;

const unsigned char kSettingsName[] = "\x09Prefs 2.0";
const unsigned char kOldSettingsName[] = "\x05Prefs";
const unsigned char kPageLayoutName[] = "\x09Prefs 2.1";
const unsigned char kPatternName[] = "\x07Pattern";
const unsigned char kLocationsName[] = "\x0C"
                                       "DB Locations";
const unsigned char kNoName[] = "\x00";

// A null or unloaded handle gives no bytes, so callers can treat an empty result as a missing
// resource. The copy stays valid after the resource is released.
std::vector<uint8_t> BytesOf(Handle h)
{
    if (!h || !*h)
        return {};
    return std::vector<uint8_t>(*h, *h + GetHandleSize(h));
}

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = NewHandleOrThrow(Size(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Writes a record as the resource of that type and id in the current resource file.
void Replace(const std::vector<uint8_t>& bytes, ResType type, ResID id, ConstStr255Param name)
{
    Handle h = HandleOf(bytes);
    OSErr err = ReplaceResource(h, type, id, name);
    // The handle is disposed whether or not the write worked, and before the error is raised, so
    // it is not lost on failure.
    DisposeHandle(h);
    RaiseOnOSErr(err);
}

void ApplicationName(Str255 out)
{
    static const unsigned char kName[] = "\x08Quillbox";
    std::memcpy(out, kName, kName[0] + 1);
}

} // namespace

CPrefFile::~CPrefFile()
{
    DisposeFormatList(formats);
    delete patternAlias;
    delete pageLayout;
    if (IsOpen())
        Close(false);
}

void CPrefFile::Init()
{
    Str255 fileName;
    GetIndString(fileName, kDatabaseStrings, kPrefsFileNameIndex);
    CFileRef folder;
    folder.FindFolder(kOnSystemDisk, kPreferencesFolderType, true);
    SpecifyFileRef(CFileRef(folder, fileName));
    if (!Exists())
        CreateFile(kApplicationCreator, kPrefsFileType);
    else if (GetCreator() == kOlderCreator)
        SetCreator(kApplicationCreator);
    Open(fsRdWrPerm);
    qb::res::UseResFileScope use(GetRefNum());
    // With loading off, Get1Resource finds an entry without reading its data, which is enough for
    // counting. The setting is global, so it has to be turned back on before later code asks for
    // contents.
    SetResLoad(false);
    wordServiceCount = 0;
    while (wordServiceCount < kMaxWordServices) {
        Handle h = Get1Resource(kAliasType, ResID(kWordServiceAliasBase + wordServiceCount));
        // The first missing id ends the count. With aliases 1000, 1001 and 1003 the count is 2,
        // which is why RemoveWordService closes the gap it makes.
        if (!h)
            break;
        ReleaseResource(h);
        ++wordServiceCount;
    }
    SetResLoad(true);
}

Handle CPrefFile::ApplicationResource(ResType type, ResID id)
{
    // Finding the application's file makes it the current one: the current file is given
    // back afterwards.
    short previous = CurResFile();
    ResFileRefNum app = -1;
    OSErr found = qb::res::OpenApplicationResFile(&app);
    ::UseResFile(previous);
    if (found != noErr)
        return nullptr;
    qb::res::UseResFileScope use(app);
    Handle h = Get1Resource(type, id);
    if (!h)
        return nullptr;
    // HandToHand replaces `copy` with a new handle of the same contents, which no longer belongs
    // to the application's file. The caller must dispose it; null means the file, the resource or
    // the memory was not there.
    Handle copy = h;
    OSErr err = HandToHand(&copy);
    ReleaseResource(h);
    return err == noErr ? copy : nullptr;
}

// The order of the steps matters. The page layout is made first because the settings step writes
// the browser font and size into it, and ReadFormats, called near the end, sets its two format
// indexes.
void CPrefFile::ReadPrefs()
{
    qb::res::UseResFileScope use(GetRefNum());

    // The default page layout (without format ids; a missing record takes the application's).
    delete pageLayout;
    pageLayout = new PageLayout;
    {
        Handle h = Get1Resource(kPrefType, kPageLayoutID);
        std::vector<uint8_t> bytes = BytesOf(h);
        if (h)
            ReleaseResource(h);
        FormatLists lists { formats, 0 };
        pageLayout->Read(bytes.empty() ? nullptr : bytes.data(), bytes.size(), false, lists, nullptr);
    }

    // The settings: 'pref' 401, else 400, group by group over the application's 'pref' 100.
    Handle defaults = ApplicationResource(kPrefType, kDefaultSettingsID);
    if (!defaults)
        RaiseOnOSErr(resNotFound);
    std::vector<uint8_t> defaultBytes = BytesOf(defaults);
    DisposeHandle(defaults);
    Handle h = Get1Resource(kPrefType, kSettingsID);
    if (!h)
        h = Get1Resource(kPrefType, kOldSettingsID);
    std::vector<uint8_t> record = BytesOf(h);
    if (h)
        ReleaseResource(h);
    if (!prefrecords::ReadSettings(record.empty() ? nullptr : record.data(), record.size(),
            defaultBytes.data(), defaultBytes.size(), settings))
        RaiseOnOSErr(resNotFound);
    // The settings record has the last word on these two fields, replacing whatever
    // PageLayout::Read put there.
    pageLayout->browserFont = settings.browserFont;
    pageLayout->browserSize = settings.browserSize;

    // The custom background picture.
    delete patternAlias;
    patternAlias = nullptr;
    if (Handle alias = Get1Resource(kAliasType, kPatternAliasID)) {
        std::vector<uint8_t> bytes = BytesOf(alias);
        ReleaseResource(alias);
        if (prefrecords::IsReadableAlias(bytes.data(), bytes.size()))
            patternAlias = new CAlias(reinterpret_cast<AliasHandle>(HandleOf(bytes)));
    }

    // Windows stay reachable on the screens there are now.
    Point findPosition { settings.findDialogTop, settings.findDialogLeft };
    Point wanted = findPosition;
    ConstrainWindowPosition(findPosition);
    // Any correction at all means the saved place was not usable, and the dialog then goes to top
    // 30, left 50 instead of the corrected point.
    if (findPosition.v != wanted.v || findPosition.h != wanted.h)
        findPosition = Point { 30, 50 };
    settings.findDialogTop = findPosition.v;
    settings.findDialogLeft = findPosition.h;
    Rect palette { settings.paletteRect[0], settings.paletteRect[1], settings.paletteRect[2],
        settings.paletteRect[3] };
    ConstrainWindowRect(palette);
    settings.paletteRect[0] = palette.top;
    settings.paletteRect[1] = palette.left;
    settings.paletteRect[2] = palette.bottom;
    settings.paletteRect[3] = palette.right;

    ReadFormats();
    ReadDBLocations();
}

// Falls back on the application's own format record when the file has none or it cannot be read,
// and raises when that fails too. The members are replaced only after one of the two was read, so
// a raise leaves the old list in use.
void CPrefFile::ReadFormats()
{
    qb::res::UseResFileScope use(GetRefNum());
    StoredFormats stored;
    Handle h = Get1Resource(kFormatsType, kFormatsID);
    std::vector<uint8_t> bytes = BytesOf(h);
    if (h)
        ReleaseResource(h);
    bool read = !bytes.empty() && ::ReadFormats(bytes.data(), bytes.size(), FormatStore::Preferences, stored);
    if (!read) {
        Handle app = ApplicationResource(kFormatsType, kFormatsID);
        if (!app)
            RaiseOnOSErr(resNotFound);
        bytes = BytesOf(app);
        DisposeHandle(app);
        if (!::ReadFormats(bytes.data(), bytes.size(), FormatStore::Preferences, stored))
            RaiseOnOSErr(resNotFound);
    }
    DisposeFormatList(formats);
    formats = stored.list;
    nextFormatID = stored.nextFreeID;
    int16_t count = FormatCount(formats);
    if (pageLayout) {
        // An index that does not name an entry of the list just read becomes the "none" value.
        // With 5 formats the last usable index is 4, so a stored 5 is dropped.
        pageLayout->headFormat = (stored.headIndex < kNoHeadFormat || stored.headIndex >= count)
            ? kNoHeadFormat
            : stored.headIndex;
        pageLayout->bodyFormat = (stored.bodyIndex < kNoBodyFormat || stored.bodyIndex >= count)
            ? kNoBodyFormat
            : stored.bodyIndex;
    }
}

void CPrefFile::WriteFormats()
{
    qb::res::UseResFileScope use(GetRefNum());
    StoredFormats stored;
    stored.list = formats;
    stored.nextFreeID = nextFormatID;
    if (pageLayout) {
        stored.headIndex = pageLayout->headFormat;
        stored.bodyIndex = pageLayout->bodyFormat;
    }
    Handle h = ::WriteFormats(stored, FormatStore::Preferences);
    OSErr err = ReplaceResource(h, kFormatsType, kFormatsID, kNoName);
    DisposeHandle(h);
    RaiseOnOSErr(err);
}

void CPrefFile::ReadDBLocations()
{
    qb::res::UseResFileScope use(GetRefNum());
    dbLocations.clear();
    if (Handle h = Get1Resource(kLocationsType, kLocationsID)) {
        std::vector<uint8_t> bytes = BytesOf(h);
        ReleaseResource(h);
        // The result is not looked at: a record that cannot be read leaves the list empty, and
        // `noDatabaseYet` is cleared all the same because the resource exists. The older alias is
        // then not tried either.
        prefrecords::ReadLocations(bytes.data(), bytes.size(), dbLocations);
        noDatabaseYet = 0;
        return;
    }
    // The older form: one database by its alias.
    if (Handle h = Get1Resource(kAliasType, kOldDatabaseAliasID)) {
        std::vector<uint8_t> bytes = BytesOf(h);
        ReleaseResource(h);
        noDatabaseYet = 0;
        if (prefrecords::IsReadableAlias(bytes.data(), bytes.size())) {
            prefrecords::Location loc;
            loc.open = loc.pinned = loc.active = loc.isRow = 1;
            loc.alias = bytes;
            dbLocations.push_back(std::move(loc));
        }
    }
}

void CPrefFile::WriteDBLocations()
{
    qb::res::UseResFileScope use(GetRefNum());
    Replace(prefrecords::WriteLocations(dbLocations), kLocationsType, kLocationsID, kLocationsName);
}

void CPrefFile::WritePrefs()
{
    qb::res::UseResFileScope use(GetRefNum());
    // Only the presence of the version resource matters, so its data is not loaded. When id 1 is
    // missing, both version resources are copied from the application, where they have ids 201 and
    // 202.
    SetResLoad(false);
    Handle vers = Get1Resource(kVersionType, 1);
    SetResLoad(true);
    if (vers) {
        ReleaseResource(vers);
    } else {
        for (ResID id : { 1, 2 })
            if (Handle app = ApplicationResource(kVersionType, ResID(200 + id))) {
                OSErr err = ReplaceResource(app, kVersionType, id, kNoName);
                DisposeHandle(app);
                RaiseOnOSErr(err);
            }
    }
    std::vector<uint8_t> record = prefrecords::WriteSettings(settings);
    Replace(record, kPrefType, kSettingsID, kSettingsName);
    // The same bytes go under the old id as well, the one ReadPrefs turns to when 401 is missing.
    Replace(record, kPrefType, kOldSettingsID, kOldSettingsName);
    if (pageLayout) {
        FormatLists lists { formats, 0 };
        Handle layout = pageLayout->Serialize(lists);
        OSErr err = ReplaceResource(layout, kPrefType, kPageLayoutID, kPageLayoutName);
        DisposeHandle(layout);
        RaiseOnOSErr(err);
    }
    if (patternAlias) {
        Handle alias = patternAlias->CopyAliasHandle();
        OSErr err = ReplaceResource(alias, kAliasType, kPatternAliasID, kPatternName);
        DisposeHandle(alias);
        RaiseOnOSErr(err);
    } else {
        RemoveResourceIfPresent(kAliasType, kPatternAliasID);
    }
    // Without a format list the record already in the file stays as it is, rather than being
    // replaced by an empty one.
    if (formats)
        WriteFormats();
    WriteDBLocations();
    Flush();
}

// ---- Word Services -----------------------------------------------------------------------------

void CPrefFile::GetWordServiceName(short i, Str255 name)
{
    // An empty name is the answer for a missing entry. The name comes from the resource map, so
    // the alias data need not be loaded.
    name[0] = 0;
    qb::res::UseResFileScope use(GetRefNum());
    SetResLoad(false);
    Handle h = Get1Resource(kAliasType, ResID(kWordServiceAliasBase + i));
    SetResLoad(true);
    if (!h)
        return;
    ResID id;
    ResType type;
    GetResInfo(h, &id, &type, name);
    ReleaseResource(h);
}

short CPrefFile::GetWordServiceIcon(short i)
{
    qb::res::UseResFileScope use(GetRefNum());
    SetResLoad(false);
    Handle h = Get1Resource(kIconType, ResID(kWordServiceIconBase + i));
    SetResLoad(true);
    // 0 cannot be mistaken for an icon, as the ids for valid indexes start at 264.
    if (!h)
        return 0;
    ReleaseResource(h);
    return short(kWordServiceIconBase + i);
}

Handle CPrefFile::GetWordServiceAlias(short i)
{
    if (i < 0 || i >= wordServiceCount)
        return nullptr;
    qb::res::UseResFileScope use(GetRefNum());
    Handle h = Get1Resource(kAliasType, ResID(kWordServiceAliasBase + i));
    if (!h)
        return nullptr;
    // The alias is copied out and the resource released, so the returned handle is independent of
    // the file.
    std::vector<uint8_t> bytes = BytesOf(h);
    ReleaseResource(h);
    return prefrecords::IsReadableAlias(bytes.data(), bytes.size()) ? HandleOf(bytes) : nullptr;
}

short CPrefFile::AddWordService(ConstStr255Param name, Handle alias, Handle icon)
{
    qb::res::UseResFileScope use(GetRefNum());
    // The count doubles as the next free index: with 3 entries the new alias gets id 1003 and its
    // icon 267. It is raised only after both records are written, so a failed write does not add
    // an entry.
    short index = wordServiceCount;
    Str255 appName;
    ApplicationName(appName);
    Replace(BytesOf(alias), kAliasType, ResID(kWordServiceAliasBase + index), name ? name : appName);
    if (icon)
        Replace(BytesOf(icon), kIconType, ResID(kWordServiceIconBase + index), name ? name : appName);
    ++wordServiceCount;
    UpdateResFile(GetRefNum());
    RaiseOnResError();
    return index;
}

void CPrefFile::RemoveWordService(short i)
{
    if (!FW_CHECK(i >= 0 && i < wordServiceCount, "CPrefFile"))
        return;
    qb::res::UseResFileScope use(GetRefNum());
    RemoveResourceIfPresent(kAliasType, ResID(kWordServiceAliasBase + i));
    RemoveResourceIfPresent(kIconType, ResID(kWordServiceIconBase + i));
    // The entries after it move one down, keeping their names.
    for (short j = short(i + 1); j < wordServiceCount; ++j) {
        // Going upwards keeps the target id free, since the entry below has already moved or been
        // removed. Removing entry 1 of 4 turns alias 1002 into 1001, then 1003 into 1002. Icons
        // are optional, so a missing one is passed over and its entry still has none at the new
        // index.
        for (auto [type, base] : { std::pair { kAliasType, kWordServiceAliasBase },
                 std::pair { kIconType, kWordServiceIconBase } }) {
            Handle h = Get1Resource(type, ResID(base + j));
            if (!h)
                continue;
            SetResInfo(h, ResID(base + j - 1), nullptr);
            ChangedResource(h);
        }
    }
    --wordServiceCount;
    UpdateResFile(GetRefNum());
    RaiseOnResError();
}

// Works on the list in memory and writes it once at the end if needed. When no file specification
// can be had for `newFile`, nothing is changed.
void CPrefFile::ReplaceOldDBLocation(const CFileRef& oldFile, const CFileRef& newFile)
{
    FSSpec spec {};
    if (newFile.GetFSSpec(&spec) != noErr)
        return;
    std::vector<uint8_t> renamed;
    bool changed = false;
    for (prefrecords::Location& location : dbLocations) {
        Handle h = nullptr;
        if (location.alias.empty()
            || PtrToHand(location.alias.data(), &h, long(location.alias.size())) != noErr)
            continue;
        CAlias alias(reinterpret_cast<AliasHandle>(h));
        if (!alias.RefersTo(oldFile) && !alias.RefersTo(newFile))
            continue;
        // The new alias record is made at the first match and reused for the others. If it cannot
        // be made, no location has been changed yet, so returning is enough.
        if (renamed.empty()) {
            Handle copy = CAlias(spec).CopyAliasHandle();
            if (!copy)
                return;
            renamed.assign(*copy, *copy + GetHandleSize(copy));
            DisposeHandle(copy);
        }
        location.alias = renamed;
        changed = true;
    }
    if (changed)
        WriteDBLocations();
}
