// The Navigation Services calls: dialog records, options, the callback steps, custom controls
// and replies. Running a dialog is in nav_gtk.cpp and nav_headless.cpp.
#include "platform/navigation/navinternal.h"

#include "platform/aliases/filedescs.h"
#include "platform/backend/backend.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace qb::nav {

namespace {

// Holds the part of a dialog that doesn't depend on how it is shown. A create call or an older
// one-shot call fills a dialog record, and NavDialogRun gives it to the GTK or headless runner,
// which works through Prepare, ItemHit, Idle and Finish. These call the caller's event procedure,
// which may come back through NavCustomControl to change the record or ask for the end. Finish
// stores the chosen paths and NavDialogGetReply turns them into descriptors. gHost is the
// process-wide set of custom area hooks, null until SetCustomAreaHost supplies them.
CustomAreaHost gHost;

} // namespace

void SetCustomAreaHost(const CustomAreaHost& host) { gHost = host; }

namespace detail {

namespace {

constexpr int kMaxCustomWidth = 1000;
constexpr int kMaxCustomHeight = 600;

NavUserAction ActionOf(const __NavDialog& d)
{
    switch (d.kind) {
    case __NavDialog::Kind::Open:
        return kNavUserActionOpen;
    case __NavDialog::Kind::Save:
        return kNavUserActionSaveAs;
    case __NavDialog::Kind::ChooseFolder:
        return kNavUserActionChoose;
    }
    return kNavUserActionNone;
}

} // namespace

const CustomAreaHost& Host() { return gHost; }

// Builds a new callback record for one message and passes it to the event procedure. The record
// lives on this stack frame, so the procedure must not keep its address after returning.
void Call(NavDialogRef d, NavEventCallbackMessage message, EventRecord* event, SInt16 itemHit)
{
    if (!d->eventProc)
        return;
    NavCBRec rec;
    rec.context = d;
    rec.window = d->customWindow;
    rec.customRect = d->customRect;
    rec.eventData.eventDataParms.event = event;
    rec.eventData.itemHit = itemHit;
    rec.userAction = d->userAction;
    // Restoring the previous pointer gives a nested call's caller its own record back, and keeps
    // currentRecord from pointing at a finished stack frame.
    NavCBRec* outer = d->currentRecord;
    d->currentRecord = &rec;
    d->eventProc(message, &rec, d->clientData);
    d->currentRecord = outer;
    if (message == kNavCBCustomize) {
        // The caller names the size it wants; the dialog gives at most a sensible one.
        Rect r = rec.customRect;
        // Only the size is kept, not the position: left 10, right 1300, top 0, bottom 200 becomes
        // an area 1000 wide and 200 high at the origin. An inverted rectangle gives 0, which the
        // GTK runner treats as no area.
        int w = std::clamp(r.right - r.left, 0, kMaxCustomWidth);
        int h = std::clamp(r.bottom - r.top, 0, kMaxCustomHeight);
        d->customRect = Rect { 0, 0, int16_t(h), int16_t(w) };
    }
}

// Clears the outcome fields and sends the two opening messages. running must be set before them,
// because NavCustomControl refuses a dialog that isn't running. kNavCBCustomize goes first so that
// the size is settled when a procedure adds its items at kNavCBStart.
void Prepare(NavDialogRef d)
{
    d->ran = false;
    d->accepted = false;
    d->endRequest = 0;
    d->chosen.clear();
    d->userAction = kNavUserActionNone;
    d->customRect = Rect {};
    d->running = true;
    Call(d, kNavCBCustomize);
    Call(d, kNavCBStart);
}

// Reports a custom area click as a mouseDown event with the item number beside it. The GTK runner
// gives screen coordinates, the headless one a default Point.
void ItemHit(NavDialogRef d, SInt16 item, Point where)
{
    EventRecord ev;
    ev.what = mouseDown;
    ev.when = TickCount();
    ev.where = where;
    Call(d, kNavCBEvent, &ev, item);
}

void Idle(NavDialogRef d)
{
    EventRecord ev;
    // Asks the queue for update and activate events only. With none waiting, a fresh null event is
    // made, so each Idle sends the procedure exactly one event.
    if (!GetNextEvent(updateMask | activMask, &ev)) {
        ev = EventRecord {};
        ev.what = nullEvent;
        ev.when = TickCount();
    }
    Call(d, kNavCBEvent, &ev);
}

// Stores the result before telling the procedure, so NavDialogGetUserAction is already right
// inside the last callbacks. running stays true through both messages, which keeps
// NavCustomControl usable and makes NavDialogDispose ignore the dialog until they are done.
void Finish(NavDialogRef d, bool accepted, std::vector<std::string> chosen)
{
    d->accepted = accepted;
    d->chosen = std::move(chosen);
    d->userAction = accepted ? ActionOf(*d) : kNavUserActionCancel;
    Call(d, accepted ? kNavCBAccept : kNavCBCancel);
    Call(d, kNavCBTerminate);
    d->running = false;
    d->ran = true;
    // Closed only after kNavCBTerminate, so the procedure can still read its items' values in that
    // last message.
    if (d->customWindow && Host().close)
        Host().close(d->customWindow);
    d->customWindow = nullptr;
}

bool TypeMatches(const std::string& path, const std::vector<OSType>& types)
{
    if (types.empty() || std::find(types.begin(), types.end(), FourCC("****")) != types.end())
        return true;
    FSRef ref;
    FSCatalogInfo info;
    // A path whose catalog information can't be read doesn't match, which leaves it out of a
    // filtered list.
    if (qb::files::MakeFSRef(path, ref) != noErr
        || FSGetCatalogInfo(
               &ref, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)
            != noErr)
        return false;
    // A folder is judged by "fold" alone; its Finder information is not read as a file type.
    if (info.nodeFlags & kFSNodeIsDirectoryMask)
        return std::find(types.begin(), types.end(), FourCC("fold")) != types.end();
    FInfo f;
    qb::files::ReadFInfo(info.finderInfo, f);
    if (std::find(types.begin(), types.end(), f.fdType) != types.end())
        return true;
    // Applications are their desktop files.
    return std::find(types.begin(), types.end(), FourCC("APPL")) != types.end() && path.size() > 8
        && path.compare(path.size() - 8, 8, ".desktop") == 0;
}

} // namespace detail

} // namespace qb::nav

using namespace qb::nav::detail;

namespace {

// A null string becomes an empty one, which the runners take as "not given" and replace with a
// default where they have one.
std::string Utf8(CFStringRef s) { return s ? qb::cf::StringToUTF8(s) : std::string(); }

std::string Utf8(ConstStr255Param p)
{
    if (!p || !p[0])
        return {};
    CFStringRef s = CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
    std::string out = Utf8(s);
    CFRelease(s);
    return out;
}

// The folder a location descriptor names: the item itself when it is a folder, else its folder.
std::string FolderOf(const AEDesc* location)
{
    std::string path;
    // An empty result means no usable folder: the older calls then set no starting folder, and
    // kNavCtlSetLocation answers paramErr.
    if (!location || location->descriptorType == typeNull
        || qb::aliases::PathOfFileDesc(*location, path) != noErr)
        return {};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode)) {
        size_t slash = path.find_last_of('/');
        // "/docs/a.txt" gives "/docs". For "/a.txt" the slash is at 0 and substr would give an
        // empty string, so the root is named outright.
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

std::vector<OSType> TypesOf(NavTypeListHandle list)
{
    std::vector<OSType> types;
    Handle h = reinterpret_cast<Handle>(list);
    if (!h || !*h)
        return types;
    Size size = GetHandleSize(h);
    // The block must at least reach the start of osType, or the count before it can't be read.
    if (size < Size(offsetof(NavTypeList, osType)))
        return types;
    const NavTypeList* t = *list;
    // The count is limited to what the handle really holds: 16 bytes leave room for (16 - 8) / 4 =
    // 2 types, so a count of 5 reads 2 and a negative count reads none.
    long count = std::clamp<long>(t->osTypeCount, 0, (size - long(offsetof(NavTypeList, osType))) / 4);
    types.assign(t->osType, t->osType + count);
    return types;
}

// Copies the options into a new record, with defaults when o is null. RunOld later frees the
// record.
NavDialogRef FromOldOptions(__NavDialog::Kind kind, const NavDialogOptions* o)
{
    auto* d = new __NavDialog;
    d->kind = kind;
    NavDialogOptions defaults;
    if (!o)
        o = &defaults;
    d->flags = o->dialogOptionFlags;
    d->client = Utf8(o->clientName);
    d->title = Utf8(o->windowTitle);
    d->actionLabel = Utf8(o->actionButtonLabel);
    d->cancelLabel = Utf8(o->cancelButtonLabel);
    d->saveName = Utf8(o->savedFileName);
    d->message = Utf8(o->message);
    return d;
}

// The strings become UTF-8 copies, so the record doesn't depend on the caller's CFStrings
// afterwards. It passes to the caller of the create function, who frees it with NavDialogDispose.
NavDialogRef FromCreationOptions(__NavDialog::Kind kind, const NavDialogCreationOptions* o)
{
    auto* d = new __NavDialog;
    d->kind = kind;
    NavDialogCreationOptions defaults;
    if (!o)
        o = &defaults;
    d->flags = o->optionFlags;
    d->client = Utf8(o->clientName);
    d->title = Utf8(o->windowTitle);
    d->actionLabel = Utf8(o->actionButtonLabel);
    d->cancelLabel = Utf8(o->cancelButtonLabel);
    d->saveName = Utf8(o->saveFileName);
    d->message = Utf8(o->message);
    return d;
}

OSErr PutItem(AEDescList* list, const std::string& path, DescType type)
{
    AEDesc item;
    OSErr err = qb::aliases::MakeFileDesc(path, type, &item);
    if (err != noErr)
        return err;
    // Index 0 appends to the list. The list takes a copy, so the item is disposed whether or not
    // the call succeeded.
    err = AEPutDesc(list, 0, &item);
    AEDisposeDesc(&item);
    return err;
}

// Runs a whole dialog of the older calls and fills the reply.
OSErr RunOld(NavDialogRef d, NavReplyRecord* reply)
{
    // A cancel shows up in the reply step as userCanceledErr, not in the run itself. The dialog is
    // disposed in either case, since the reply holds data of its own.
    OSStatus err = NavDialogRun(d);
    if (err == noErr)
        err = NavDialogGetReply(d, reply);
    NavDialogDispose(d);
    return OSErr(err);
}

} // namespace

Boolean NavServicesAvailable() { return true; }
UInt32 NavLibraryVersion() { return 0x02008000; }

OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions)
{
    if (!dialogOptions)
        return paramErr;
    *dialogOptions = NavDialogOptions {};
    return noErr;
}

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions)
{
    if (!outOptions)
        return paramErr;
    *outOptions = NavDialogCreationOptions {};
    return noErr;
}

OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
    NavEventUPP eventProc, NavPreviewUPP, NavObjectFilterUPP, NavTypeListHandle typeList, void* callBackUD)
{
    // Checked before the dialog record is allocated, so this early return has nothing to free.
    if (!reply)
        return paramErr;
    NavDialogRef d = FromOldOptions(__NavDialog::Kind::Open, dialogOptions);
    d->folder = FolderOf(defaultLocation);
    d->types = TypesOf(typeList);
    d->eventProc = eventProc;
    d->clientData = callBackUD;
    return RunOld(d, reply);
}

OSErr NavChooseFolder(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
    NavEventUPP eventProc, NavObjectFilterUPP, void* callBackUD)
{
    if (!reply)
        return paramErr;
    NavDialogRef d = FromOldOptions(__NavDialog::Kind::ChooseFolder, dialogOptions);
    d->folder = FolderOf(defaultLocation);
    d->eventProc = eventProc;
    d->clientData = callBackUD;
    return RunOld(d, reply);
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
    NavEventUPP inEventProc, NavPreviewUPP, NavObjectFilterUPP, void* inClientData, NavDialogRef* outDialog)
{
    if (!outDialog)
        return paramErr;
    NavDialogRef d = FromCreationOptions(__NavDialog::Kind::Open, inOptions);
    // The types are copied out of the handle, so the caller may dispose it once this call returns.
    d->types = TypesOf(inTypeList);
    d->eventProc = inEventProc;
    d->clientData = inClientData;
    *outDialog = d;
    return noErr;
}

OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* inOptions, NavEventUPP inEventProc,
    NavObjectFilterUPP, void* inClientData, NavDialogRef* outDialog)
{
    if (!outDialog)
        return paramErr;
    NavDialogRef d = FromCreationOptions(__NavDialog::Kind::ChooseFolder, inOptions);
    d->eventProc = inEventProc;
    d->clientData = inClientData;
    *outDialog = d;
    return noErr;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
    OSType inFileCreator, NavEventUPP inEventProc, void* inClientData, NavDialogRef* outDialog)
{
    if (!outDialog)
        return paramErr;
    NavDialogRef d = FromCreationOptions(__NavDialog::Kind::Save, inOptions);
    d->fileType = inFileType;
    d->creator = inFileCreator;
    d->eventProc = inEventProc;
    d->clientData = inClientData;
    *outDialog = d;
    return noErr;
}

OSStatus NavDialogRun(NavDialogRef d)
{
    // Refusing a running dialog stops its event procedure from starting it again from within a
    // callback.
    if (!d || d->running)
        return paramErr;
    return qb::backend::IsHeadless() ? RunHeadless(d) : RunGtk(d);
}

OSStatus NavDialogGetReply(NavDialogRef d, NavReplyRecord* reply)
{
    if (!d || !reply || !d->ran)
        return paramErr;
    *reply = NavReplyRecord {};
    reply->version = kNavReplyRecordVersion;
    // The reply has been reset by now, so after a cancel validRecord is false and there is nothing
    // in it to release.
    if (!d->accepted || d->chosen.empty())
        return userCanceledErr;
    AEDescList list;
    OSErr err = AECreateList(nullptr, 0, false, &list);
    if (err != noErr)
        return err;
    if (d->kind == __NavDialog::Kind::Save) {
        const std::string& path = d->chosen.front();
        size_t slash = path.find_last_of('/');
        // "/docs/a.txt" splits into "/docs" and "a.txt", and "/a.txt" into "/" and "a.txt". A path
        // with no slash, or with nothing after the last one, fails with paramErr in the next
        // statement.
        std::string folder = slash == 0 ? "/" : path.substr(0, slash), name = path.substr(slash + 1);
        err = slash == std::string::npos || name.empty() ? OSErr(paramErr)
                                                         : PutItem(&list, folder, typeFSRef);
        if (err == noErr) {
            reply->saveFileName = qb::cf::StringFromUTF8(name);
            struct stat st;
            // lstat doesn't follow links, so a symbolic link whose target is gone still counts as
            // something to be replaced.
            reply->replacing = ::lstat(path.c_str(), &st) == 0;
        }
    } else {
        bool multiple = d->kind == __NavDialog::Kind::Open && (d->flags & kNavAllowMultipleFiles);
        // Stops at the first error. Without multiple selection just the first path is used, even
        // if a scripted answer holds more.
        for (size_t i = 0; err == noErr && i < d->chosen.size() && (multiple || i == 0); ++i) {
            FSSpec spec;
            bool fits = qb::files::MakeFSSpec(d->chosen[i], spec) == noErr;
            err = PutItem(&list, d->chosen[i], fits ? typeFSS : typeFileURL);
        }
    }
    // On failure the list and the name are released here, and the null pointer keeps a later
    // NavDisposeReply from releasing the name twice.
    if (err != noErr) {
        AEDisposeDesc(&list);
        if (reply->saveFileName)
            CFRelease(reply->saveFileName);
        reply->saveFileName = nullptr;
        return err;
    }
    // From here the reply owns the list, and NavDisposeReply has to free it.
    reply->selection = list;
    reply->validRecord = true;
    return noErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef d) { return d ? d->userAction : kNavUserActionNone; }

void NavDialogDispose(NavDialogRef d)
{
    // The runner and Finish go on using the record after a callback returns, so a dispose from
    // inside the event procedure is ignored; the dialog must be disposed again after the run.
    if (!d || d->running)
        return;
    delete d;
}

OSErr NavDisposeReply(NavReplyRecord* reply)
{
    if (!reply)
        return paramErr;
    AEDisposeDesc(&reply->selection);
    if (reply->saveFileName)
        CFRelease(reply->saveFileName);
    // Cleared so that a second call doesn't release the same name again.
    reply->saveFileName = nullptr;
    reply->validRecord = false;
    return noErr;
}

OSErr NavCustomControl(NavContext d, NavCustomControlMessage selector, void* parms)
{
    // running holds from Prepare until kNavCBTerminate has returned, so controls are accepted
    // during every callback.
    if (!d || !d->running)
        return paramErr;
    switch (selector) {
    case kNavCtlAddControlList: {
        Handle ditl = static_cast<Handle>(parms);
        // A "DITL" begins with a 2-byte count, so a shorter block can't be one. A dialog takes a
        // single list; a second is refused.
        if (!ditl || !*ditl || GetHandleSize(ditl) < 2 || d->itemList)
            return paramErr;
        d->itemList = ditl;
        if (Host().open)
            d->customWindow = Host().open(ditl, d->customRect);
        // The procedure that added the items sees their window at once.
        if (d->currentRecord)
            d->currentRecord->window = d->customWindow;
        return noErr;
    }
    case kNavCtlGetFirstControlID:
        if (!parms)
            return paramErr;
        *static_cast<short*>(parms) = 0; // the custom area holds only the caller's items
        return noErr;
    case kNavCtlSetLocation: {
        std::string folder = FolderOf(static_cast<const AEDesc*>(parms));
        if (folder.empty())
            return paramErr;
        // The GTK runner reads the folder while building the chooser, so a location set during
        // kNavCBCustomize or kNavCBStart decides where it opens.
        d->folder = folder;
        return noErr;
    }
    case kNavCtlGetLocation:
        if (!parms)
            return paramErr;
        // With no folder known the answer is a null descriptor and still noErr, so callers must
        // look at the descriptor's type.
        if (d->folder.empty()) {
            AEInitializeDesc(static_cast<AEDesc*>(parms));
            return noErr;
        }
        return qb::aliases::MakeFileDesc(d->folder, typeFSS, static_cast<AEDesc*>(parms));
    case kNavCtlSetEditFileName:
        if (!parms || d->kind != __NavDialog::Kind::Save)
            return paramErr;
        d->saveName = Utf8(static_cast<ConstStringPtr>(parms));
        return noErr;
    case kNavCtlGetEditFileName: {
        if (!parms)
            return paramErr;
        auto* out = static_cast<StringPtr>(parms);
        // Set first, so a name that MacRoman can't express or that is too long comes back as an
        // empty string, with noErr.
        out[0] = 0;
        CFStringRef s = qb::cf::StringFromUTF8(d->saveName);
        Str255 p;
        // The 256 bytes include the closing zero, which leaves at most 255 characters, just what a
        // Pascal length byte can count.
        if (s && CFStringGetCString(s, reinterpret_cast<char*>(p), 256, kCFStringEncodingMacRoman)) {
            size_t n = std::strlen(reinterpret_cast<char*>(p));
            out[0] = uint8_t(n);
            std::memcpy(out + 1, p, n);
        }
        if (s)
            CFRelease(s);
        return noErr;
    }
    case kNavCtlAccept:
    case kNavCtlTerminate:
        // Only notes the request; the runner acts on it after the callback returns.
        // kNavCtlTerminate counts as a cancel, and a later request replaces an earlier one.
        d->endRequest = selector == kNavCtlAccept ? 1 : 2;
        return noErr;
    case kNavCtlCancel:
        d->endRequest = 2;
        return noErr;
    case kNavCtlIsPreviewShowing:
        if (parms)
            *static_cast<Boolean*>(parms) = false;
        return noErr;
    case kNavCtlShowDesktop:
    case kNavCtlSortBy:
    case kNavCtlSortOrder:
    case kNavCtlScrollHome:
    case kNavCtlScrollEnd:
    case kNavCtlPageUp:
    case kNavCtlPageDown:
    case kNavCtlShowSelection:
    case kNavCtlSelectCustomType:
    case kNavCtlSelectAllType:
    case kNavCtlSelectEditFileName:
    case kNavCtlBrowserSelectAll:
    case kNavCtlGotoParent:
    case kNavCtlSetActionState:
    case kNavCtlBrowserRedraw:
        return noErr; // browser details the file chooser keeps to itself
    // Selectors with no case above, such as kNavCtlGetSelection, are refused, so a caller waiting
    // for a result learns that there is none.
    default:
        return paramErr;
    }
}
