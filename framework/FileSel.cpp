/*
 * Runs the Navigation Services open and save dialogs and turns their replies into file references.
 * A selection holds a dialog reply, a file reference or nothing, and itsKind tells which one
 * counts. Both dialogs first take the folder of the current file as default location and drop the
 * old reply; then they run with NavEventCallback, which adds custom items and passes other events
 * to the application. A confirmed choice is also stored in one static selection, from which a
 * default-constructed CFileSel starts. The custom area is shared by the whole file, so one dialog
 * at a time may use it.
 */
#include "framework/FileSel.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/File.h"
#include "framework/Switchboard.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace {

constexpr const char* kSource = "CFileSel";
constexpr UInt32 kNavVersion101 = 16875520;
// Carries the custom items, their handler and the start location to NavEventCallback, which gets
// its address as user data. It is reset before each dialog, and again after PutFile.
FileSelCustomArea gCustomArea;

// The type list of an open dialog, a handle of 8 + count × 4 bytes.
NavTypeListHandle MakeTypeList(const OSType* types, short count)
{
    // A negative count is treated as 0, which gives a list of 8 bytes and leaves types unread.
    // Three types take 8 + 4 × 3 = 20 bytes.
    if (count < 0)
        count = 0;
    Handle h = NewHandleOrThrow(Size(8 + 4 * count));
    // The handle is not locked: nothing from here to the end of the loop allocates memory, so the
    // block cannot move under this pointer.
    auto* list = reinterpret_cast<NavTypeList*>(*h);
    list->componentSignature = kApplicationCreator;
    list->reserved = 0;
    list->osTypeCount = count;
    for (short i = 0; i < count; ++i)
        list->osType[i] = types[i];
    return reinterpret_cast<NavTypeListHandle>(h);
}

// Plain assignment would leave both records pointing at the same selection and file name. Both are
// duplicated, as each record is later disposed of by its own CFileSel. The target's old contents
// are overwritten, so the caller disposes of them first.
void CopyReply(const NavReplyRecord& from, NavReplyRecord& to)
{
    to = from;
    AEDuplicateDesc(&from.selection, &to.selection);
    if (from.saveFileName)
        to.saveFileName = CFStringCreateCopy(nullptr, from.saveFileName);
}

} // namespace

// Built on the first call through the tagged constructor. The default constructor would not do: it
// calls Remembered() itself and would enter this initialization again.
CFileSel& CFileSel::Remembered()
{
    static CFileSel remembered { RememberedTag {} };
    return remembered;
}

CFileSel::CFileSel(RememberedTag) { }

CFileSel::CFileSel()
{
    CFileSel& remembered = Remembered();
    // The kind is tested first because IsValid treats an empty selection as a failed check.
    // Whatever was remembered, the new object starts as a plain file reference and shares no reply
    // with it.
    if (remembered.itsKind != kTypeNone && remembered.IsValid()) {
        itsFileRef = remembered.GetFileRef();
        itsKind = kTypeFileRef;
    }
}

CFileSel::CFileSel(const CFileRef& ref)
    : itsFileRef(ref)
    , itsKind(kTypeFileRef)
{
}
CFileSel::CFileSel(const FSSpec& spec)
    : itsFileRef(spec)
    , itsKind(kTypeFileRef)
{
}
CFileSel::CFileSel(CFile& file)
    : itsFileRef(file.GetFileRef())
    , itsKind(kTypeFileRef)
{
}

CFileSel::~CFileSel() { DisposeReply(); }

// Must run while itsKind still describes the old contents: once the kind has changed, a valid
// reply would be cleared without being given to NavDisposeReply.
void CFileSel::DisposeReply()
{
    if (itsKind == kTypeNavReply && itsReply.validRecord)
        NavDisposeReply(&itsReply);
    itsReply = NavReplyRecord();
}

bool CFileSel::IsValid()
{
    switch (itsKind) {
    case kTypeNavReply:
        return itsReply.validRecord;
    case kTypeFileRef:
        return true;
    default:
        FW_CHECK(0, kSource);
        return false;
    }
}

// A dialog reply is converted anew on each call and the result kept in itsFileRef. The reply must
// hold exactly one item. An empty selection or an invalid reply raises kSilentErr.
CFileRef CFileSel::GetFileRef()
{
    if (!FW_CHECK(itsKind != kTypeNone, kSource))
        RaiseError(kSilentErr);
    if (itsKind == kTypeNavReply) {
        if (!FW_CHECK(itsReply.validRecord, kSource))
            RaiseError(kSilentErr);
        long count = 0;
        RaiseOnOSErr(AECountItems(&itsReply.selection, &count));
        if (!FW_CHECK(count == 1, kSource))
            RaiseError(kSilentErr);
        AEKeyword keyword;
        // After a save dialog the selection names the folder and the file name comes separately,
        // since the file need not exist yet. Other replies name the chosen item directly.
        if (itsSave && itsReply.version >= 1 && itsReply.saveFileName) {
            FSRef folder;
            DescType type;
            Size size = 0;
            RaiseOnOSErr(AEGetNthPtr(
                &itsReply.selection, 1, typeFSRef, &keyword, &type, &folder, sizeof folder, &size));
            itsFileRef = CFileRef(folder, itsReply.saveFileName);
        } else {
            AEDesc item;
            RaiseOnOSErr(AEGetNthDesc(&itsReply.selection, 1, typeWildCard, &keyword, &item));
            // The descriptor belongs to this method, so it is disposed of on the failing path too
            // before the exception goes on.
            try {
                itsFileRef = CFileRef(item);
            } catch (...) {
                AEDisposeDesc(&item);
                throw;
            }
            AEDisposeDesc(&item);
        }
        return itsFileRef;
    }
    if (itsKind == kTypeFileRef)
        return itsFileRef;
    FW_CHECK(0, kSource);
    RaiseError(kSilentErr);
}

OSType CFileSel::GetFileType()
{
    if (!FW_CHECK(itsKind != kTypeNone, kSource))
        return 0;
    if (itsKind == kTypeNavReply) {
        if (!FW_CHECK(itsReply.validRecord, kSource))
            return 0;
        // Called for its effect: it fills itsFileRef from the reply, and the type is then read
        // from there.
        GetFileRef();
    } else if (itsKind != kTypeFileRef) {
        FW_CHECK(0, kSource);
        return 0;
    }
    return itsFileRef.GetFileType();
}

// Steps shared by both dialogs: the folder of the current file becomes the default location,
// the old reply is dropped and the selection becomes an invalid dialog reply.
void CFileSel::TakeDefaultLocation(AEDesc& location)
{
    location = AEDesc();
    if (itsKind != kTypeNone && IsValid()) {
        // The folder is found before DisposeReply, because the reply may be the only place that
        // names the file. A failure here merely means no default location; it must not keep the
        // dialog from opening.
        try {
            CFileRef file = GetFileRef();
            CFileRef folder;
            file.GetParent(folder);
            folder.MakeAEDesc(&location);
        } catch (const CException&) {
            location = AEDesc();
        }
    }
    DisposeReply();
    itsKind = kTypeNone;
    gCustomArea = FileSelCustomArea();
    // Set before the dialog runs, so that a reply it fills in is later disposed of. With
    // validRecord false, a cancelled dialog leaves a selection for which IsValid is false; the
    // earlier choice is gone.
    itsKind = kTypeNavReply;
    itsReply.validRecord = false;
}

void CFileSel::Remember()
{
    CFileSel& remembered = Remembered();
    // Without this test the remembered object would dispose of the very reply it is about to copy.
    if (&remembered == this)
        return;
    remembered.DisposeReply();
    // A save keeps a full copy of the reply, an open just the file reference. Both callers
    // therefore set itsSave before calling, and GetFileRef relies on it as well.
    if (itsSave) {
        CopyReply(itsReply, remembered.itsReply);
        remembered.itsSave = true;
        remembered.itsKind = kTypeNavReply;
    } else {
        remembered.itsFileRef = GetFileRef();
        remembered.itsSave = false;
        remembered.itsKind = kTypeFileRef;
    }
}

// Cancelling raises nothing; the caller learns of it from IsValid. The caller keeps ownership of
// types, which is copied into a list.
void CFileSel::ChooseFile(const OSType* types, short count, bool allowPreviews)
{
    AEDesc location;
    TakeDefaultLocation(location);
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    // A descriptor of typeNull means that no folder was found; the dialog then gets a null
    // location and opens where it chooses.
    if (location.descriptorType != typeNull)
        options.dialogOptionFlags |= kNavSelectDefaultLocation;
    if (!allowPreviews)
        options.dialogOptionFlags &= ~kNavAllowPreviews;
    options.dialogOptionFlags |= kNavSupportPackages;
    NavTypeListHandle typeList = MakeTypeList(types, count);
    OSErr err = NavChooseFile(location.descriptorType != typeNull ? &location : nullptr, &itsReply, &options,
        NavEventCallback, nullptr, nullptr, typeList, &gCustomArea);
    // List and location are released before an error can be raised below.
    DisposeHandle(reinterpret_cast<Handle>(typeList));
    AEDisposeDesc(&location);
    itsSave = false;
    if (err != noErr && err != userCanceledErr)
        RaiseError(err);
    if (itsReply.validRecord)
        Remember();
}

// With a customAreaID, the dialog shows the items of the DITL with that ID, and itemHit is told of
// clicks. Like ChooseFile, it returns quietly when the user cancels.
void CFileSel::PutFile(ConstStr255Param message, const CString& defaultName, OSType fileType, OSType creator,
    short customAreaID, FileSelItemHitProc itemHit, void* userData)
{
    AEDesc location;
    TakeDefaultLocation(location);
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    if (location.descriptorType != typeNull)
        options.optionFlags |= kNavSelectDefaultLocation;
    options.optionFlags &= ~(kNavAllowPreviews | kNavAllowStationery);
    // The type -1 asks for the type popup, which the option flag would otherwise suppress.
    if (fileType == OSType(-1))
        options.optionFlags &= ~kNavNoTypePopup;
    options.optionFlags |= kNavSupportPackages;
    CFStringRef name = defaultName.CopyCFString();
    // A Pascal string of length 0, standing in for a null message.
    static const UInt8 kNoMessage[1] = { 0 };
    CFStringRef prompt
        = CFStringCreateWithPascalString(nullptr, message ? message : kNoMessage, kCFStringEncodingMacRoman);
    options.saveFileName = name;
    options.message = prompt;

    if (customAreaID != 0) {
        // 400 by 40 holds unless a DLOG of the same ID can be parsed, whose bounds then set the
        // size: left 20, top 40, right 380, bottom 110 give 360 by 70.
        gCustomArea.width = 400;
        gCustomArea.height = 40;
        if (Handle dlog = GetResource(FourCC("DLOG"), customAreaID)) {
            if (auto t = qb::dialogs::ParseDLOG(
                    reinterpret_cast<const uint8_t*>(*dlog), size_t(GetHandleSize(dlog)))) {
                gCustomArea.width = short(t->bounds.right - t->bounds.left);
                gCustomArea.height = short(t->bounds.bottom - t->bounds.top);
            }
        }
        gCustomArea.itemList = GetResource(FourCC("DITL"), customAreaID);
        // The list must stay in memory while the dialog is up, so it may not be purged.
        if (gCustomArea.itemList)
            HNoPurge(gCustomArea.itemList);
    }
    gCustomArea.itemHit = itemHit;
    gCustomArea.userData = userData;
    // Points at a local variable, which is valid because the dialog runs within this method and
    // the area is reset before it returns.
    gCustomArea.location = location.descriptorType != typeNull ? &location : nullptr;

    NavDialogRef dialog = nullptr;
    OSErr err
        = OSErr(NavCreatePutFileDialog(&options, fileType, creator, NavEventCallback, &gCustomArea, &dialog));
    if (err == noErr)
        err = OSErr(NavDialogRun(dialog));
    OSErr replyErr = noErr;
    // The reply has to be fetched before the dialog is disposed of. Its error is kept apart, so
    // that the cleanup below runs in every case before either error is raised.
    if (err == noErr) {
        replyErr = OSErr(NavDialogGetReply(dialog, &itsReply));
        if (replyErr != userCanceledErr && replyErr == noErr) {
            itsSave = true;
            Remember();
        }
    }
    if (dialog)
        NavDialogDispose(dialog);
    CFRelease(name);
    if (prompt)
        CFRelease(prompt);
    // Null if the callback could not add the items; it has then released the list itself.
    if (gCustomArea.itemList)
        ReleaseResource(gCustomArea.itemList);
    gCustomArea = FileSelCustomArea();
    AEDisposeDesc(&location);
    if (err != noErr && err != userCanceledErr)
        RaiseError(err);
    if (replyErr != noErr && replyErr != userCanceledErr)
        RaiseError(replyErr);
}

void CFileSel::PutFileDefault(ConstStr255Param message, const CString& defaultName, OSType fileType)
{
    PutFile(message, defaultName, fileType, kApplicationCreator, 0, nullptr, nullptr);
}

// Serves both dialogs. ChooseFile passes an area without items or handler, so for it just the
// event forwarding at the end has an effect.
void CFileSel::NavEventCallback(NavEventCallbackMessage selector, NavCBRecPtr parms, void* userData)
{
    // Runs inside the dialog: nothing may escape into the platform's callback.
    try {
        auto* area = static_cast<FileSelCustomArea*>(userData);
        if (!area || !parms)
            return;
        DialogRef dialog = parms->window ? GetDialogFromWindow(parms->window) : nullptr;
        switch (selector) {
        case kNavCBStart: {
            if (area->itemList) {
                if (NavCustomControl(parms->context, kNavCtlAddControlList, area->itemList) != noErr) {
                    ReleaseResource(area->itemList);
                    // Cleared so that PutFile does not release the resource a second time.
                    area->itemList = nullptr;
                    return;
                }
                if (area->itemHit) {
                    dialog = parms->window ? GetDialogFromWindow(parms->window) : nullptr;
                    if (!FW_CHECK(dialog != 0, kSource))
                        return;
                    short first = 0;
                    NavCustomControl(parms->context, kNavCtlGetFirstControlID, &first);
                    // The item number -1 marks the call that lets the handler set up its items.
                    // Custom items follow the dialog's own: if those end at 9, the handler gets 10
                    // as the number of its first item, and a hit on 11 means its second.
                    area->itemHit(-1, dialog, short(first + 1), area->userData);
                }
            }
            if (area->location)
                NavCustomControl(parms->context, kNavCtlSetLocation, area->location);
            break;
        }
        case kNavCBCustomize:
            // The dialog may ask repeatedly until the rectangle stops changing. One already 100 or
            // more wide is left alone, so the size settles after the first answer.
            if (area->itemList && parms->customRect.right - parms->customRect.left < 100) {
                parms->customRect.right = short(parms->customRect.left + area->width);
                parms->customRect.bottom = short(parms->customRect.top + area->height);
            }
            break;
        case kNavCBEvent: {
            EventRecord* event = parms->eventData.eventDataParms.event;
            if (event && event->what == mouseDown && area->itemHit) {
                if (!FW_CHECK(dialog, kSource))
                    return;
                short first = 0;
                NavCustomControl(parms->context, kNavCtlGetFirstControlID, &first);
                short item = 0;
                if (NavLibraryVersion() >= kNavVersion101) {
                    item = parms->eventData.itemHit;
                } else {
                    Point where = event->where;
                    GlobalToLocal(&where);
                    short found = FindDialogItem(dialog, where);
                    // FindDialogItem counts from 0 and returns -1 for no item, while hits count
                    // from 1: 6 becomes 7, and -1 becomes 0, which the test below drops.
                    item = found >= 0 ? short(found + 1) : 0;
                }
                if (item >= 1)
                    area->itemHit(item, dialog, short(first + 1), area->userData);
            }
            // Mouse and key events belong to the dialog and stop here. Others, such as updates of
            // the program's windows behind it, go to the switchboard; the sleep time and mouse
            // region it returns are not used.
            if (event && event->what >= mouseDown && event->what <= autoKey)
                break;
            if (event && gApplication) {
                long sleep = 0;
                RgnHandle mouseRgn = nullptr;
                if (CSwitchboard* board = gApplication->GetSwitchboard())
                    board->DispatchExternalEvent(event, &sleep, &mouseRgn);
            }
            break;
        }
        default:
            break;
        }
    } catch (...) {
    }
}
