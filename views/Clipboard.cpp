// The clipboard director: flavors, the scrap state, the clipboard window and scripting.
#include "views/Clipboard.h"

#include "framework/AppleEvent.h"
#include "framework/Application.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "platform/appleevents/aedesc.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "views/Panorama.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

namespace {

constexpr short kClipboardWindowID = 200;

// A descriptor disposed of when the scope ends.
class OwnedDesc {
public:
    // Initialized at once, so that the destructor has a valid descriptor even when a call raises
    // before filling it.
    OwnedDesc() { AEInitializeDesc(&desc); }
    ~OwnedDesc() { AEDisposeDesc(&desc); }
    // Two copies would dispose of the same data twice.
    OwnedDesc(const OwnedDesc&) = delete;
    OwnedDesc& operator=(const OwnedDesc&) = delete;
    AEDesc desc;
};

// Asked for anew at each use, because clearing the scrap makes earlier references stale.
ScrapRef CurrentScrap()
{
    ScrapRef scrap = nullptr;
    RaiseOnOSErr(OSErr(GetCurrentScrap(&scrap)));
    return scrap;
}

uint32_t FlavorCount(ScrapRef scrap)
{
    UInt32 count = 0;
    if (GetScrapFlavorCount(scrap, &count) != noErr)
        return 0;
    return count;
}

} // namespace

CClipboard::CClipboard(bool withWindow)
    : CDirector(gApplication)
    , CAppleEventObject(false)
{
    SetUpClipboard(0, withWindow);
}

CClipboard::~CClipboard()
{
    // Another clipboard may hold the global by now, and that one must stay.
    if (gScrapDirector == this)
        gScrapDirector = nullptr; // nobody may reach a clipboard that is gone
}

void CClipboard::InitClipboard(long ignored, bool withWindow) { SetUpClipboard(ignored, withWindow); }

void CClipboard::SetUpClipboard(long, bool withWindow)
{
    // Without a window the clipboard still moves data; the methods that show something test for
    // the missing window.
    if (!withWindow)
        return;
    CWindow* window = nullptr;
    Handle wind = GetResourceCanFail(FourCC("WIND"), kClipboardWindowID);
    if (wind) {
        window = new CWindow(kClipboardWindowID, false, this);
    } else {
        // Without the resource: a hidden document window of a usual clipboard size.
        Rect bounds { 60, 40, 260, 440 };
        window = new CWindow(bounds, false, zoomDocProc, false, true, this);
    }
    itsWindow = window;
    Rect32 frame;
    window->GetFrameRect(frame);
    itsScrollPane = new CScrollPane(window, this, short(frame.right - frame.left),
        short(frame.bottom - frame.top), 0, 0, sizELASTIC, sizELASTIC, true, true, true);
    itsScrollPane->FitToEnclosureFrame(true, true);
}

// ---- Clipboard access

void CClipboard::PutFlavor(ResType type, Handle data)
{
    SInt8 state = HGetState(data);
    HLock(data);
    OSStatus err = PutScrapFlavor(CurrentScrap(), type, kScrapFlavorMaskNone, GetHandleSize(data), *data);
    // The handle gets its old state back before an error is raised, so a failure does not leave
    // the caller's handle locked.
    HSetState(data, state);
    RaiseOnOSErr(OSErr(err));
}

bool CClipboard::GetFlavor(ResType type, Handle data)
{
    ScrapRef scrap = CurrentScrap();
    Size size = 0;
    OSStatus err = GetScrapFlavorSize(scrap, type, &size);
    // Both codes mean that the flavor is absent, which is an answer and not a failure. Other
    // errors raise.
    if (err == noTypeErr || err == -1854)
        return false;
    RaiseOnOSErr(OSErr(err));
    // A null handle asks only whether the flavor is there and how large it is; the size is left in
    // lastFlavorSize.
    if (data) {
        // Resized before it is locked, because a locked block may be unable to grow.
        SetHandleSizeOrThrow(data, size);
        SInt8 state = HGetState(data);
        HLock(data);
        Size got = size;
        err = GetScrapFlavorData(scrap, type, &got, *data);
        HSetState(data, state);
        RaiseOnOSErr(OSErr(err));
    }
    lastFlavorSize = int32_t(size);
    return true;
}

// The new handle belongs to the caller only when the result is true. When the flavor is absent or
// an error is raised, it is disposed of here and *data is null.
bool CClipboard::GetDataHandle(ResType type, Handle* data)
{
    *data = NewHandleOrThrow(0);
    try {
        if (!GetFlavor(type, *data)) {
            DisposeHandle(*data);
            *data = nullptr;
            return false;
        }
    } catch (...) {
        DisposeHandle(*data);
        *data = nullptr;
        throw;
    }
    return true;
}

// An absent flavor, an empty one and an error all give 0, so a caller that must tell them apart
// uses GetFlavor().
long CClipboard::GetDataSize(ResType type)
{
    try {
        return GetFlavor(type, nullptr) ? lastFlavorSize : 0;
    } catch (...) {
        return 0;
    }
}

// The flavor is added to what the scrap holds. To replace the contents, ClearScrap() has to be
// called first.
void CClipboard::PutDataAndRefresh(ResType type, Handle data)
{
    PutFlavor(type, data);
    NoteDataChanged();
}

void CClipboard::NoteDataChanged()
{
    // Stays set until NoteScrapState(), so that SuspendDirectors() knows there is something to
    // export.
    changedByProgram = true;
    ShowContents();
}

void CClipboard::ClearScrap() { RaiseOnOSErr(OSErr(ClearCurrentScrap())); }

void CClipboard::ClearClipboard() { ClearScrap(); }

short CClipboard::CompareScrapState()
{
    // The program's own change is tested first: clearing the scrap also gives it a new identity,
    // which would otherwise pass for a change from outside.
    if (changedByProgram)
        return kScrapChangedByProgram;
    // Another owner taking the clipboard gives the current scrap a new identity.
    ScrapRef scrap = nullptr;
    if (GetCurrentScrap(&scrap) == noErr && scrap != notedScrap)
        return kScrapChangedOutside;
    return kScrapUnchanged;
}

void CClipboard::NoteScrapState()
{
    ScrapRef scrap = nullptr;
    if (GetCurrentScrap(&scrap) == noErr) {
        notedScrap = scrap;
        notedFlavorCount = FlavorCount(scrap);
    }
    // Cleared even when the scrap cannot be had; the identity noted before then stays.
    changedByProgram = false;
}

// ---- The window

void CClipboard::ShowClipboard()
{
    if (CompareScrapState() == kScrapChangedOutside) {
        // The scrap is noted after the import, so that the same change is not imported again.
        ImportScrap();
        NoteScrapState();
    }
    if (!itsWindow)
        return;
    itsWindow->Select();
    // Must be set before ShowContents(), which does nothing while the clipboard is not shown.
    shown = true;
    ShowContents();
}

void CClipboard::ShowContents()
{
    if (!shown)
        return;
    if (itsContentPane) {
        // The scroll pane lets go of the old pane before it is deleted.
        CPanorama* old = itsContentPane;
        // The member is cleared first, so that it does not point to the old pane while that is
        // being detached and deleted.
        itsContentPane = nullptr;
        old->InvalidateFrame();
        if (itsScrollPane)
            itsScrollPane->AttachPanorama(nullptr);
        delete old;
    }
    Handle data = nullptr;
    // A picture goes before text: with both on the clipboard, the picture is shown. If neither is
    // there, data stays null and the window stays empty.
    ResType type = FourCC("PICT");
    if (!GetDataHandle(type, &data)) {
        type = FourCC("TEXT");
        GetDataHandle(type, &data);
    }
    if (!data)
        return;
    // The data handle passes to MakeContentPane(), so it is not disposed of here. An override has
    // to keep it or dispose of it, as the base does.
    CPanorama* pane = MakeContentPane(type, data);
    if (pane) {
        itsContentPane = pane;
        if (itsScrollPane)
            itsScrollPane->AttachPanorama(pane);
        pane->InvalidateFrame();
    }
}

CPanorama* CClipboard::MakeContentPane(ResType, Handle data)
{
    DisposeHandle(data); // the base shows nothing
    return nullptr;
}

void CClipboard::CloseWindow(CWindow* window)
{
    if (window)
        window->Hide();
    shown = false;
    WindowDeactivated();
}

bool CClipboard::Close(bool)
{
    if (shown && itsWindow) {
        // In the background the window is parked by SuspendDirectors(). It is put back first, so
        // that hiding it does not leave it at the parked position.
        if (gInBackground)
            itsWindow->RestoreHiddenPosition();
        CloseWindow(itsWindow);
    }
    return true; // closing only hides the window: the director lives on
}

// ---- Suspend and resume

void CClipboard::SuspendDirectors()
{
    if (CompareScrapState() == kScrapChangedByProgram) {
        ExportScrap();
        // Noted after the export, so that on resuming the program's own scrap does not look like
        // one from outside.
        NoteScrapState();
    }
    if (shown && itsWindow) {
        itsWindow->HideRememberingPosition();
        if (itsActive) {
            itsWindow->MakeInactive();
            itsActive = true; // so that resuming reactivates it
        }
    }
}

void CClipboard::ResumeDirectors()
{
    // The window comes back first: contents shown while it is still parked would not be
    // drawn (a hidden window invalidates nothing), and it would come back with the old ones.
    if (shown && itsWindow)
        itsWindow->RestoreHiddenPosition();
    // While the window is not shown, the change is neither imported nor noted, so ShowClipboard()
    // still finds it later.
    if (CompareScrapState() == kScrapChangedOutside && shown) {
        ImportScrap();
        NoteScrapState();
        ShowContents();
    }
    if (shown && itsWindow) {
        if (itsActive) {
            itsWindow->MakeActive();
            BecomeTarget(true);
        }
    }
}

// ---- Scripting

const std::vector<ResType>& CClipboard::GetScriptFlavors()
{
    // The order matters to GetData(): it sets the order of the full list and which flavor is tried
    // first for a requested type.
    static const std::vector<ResType> flavors { FourCC("TEXT"), FourCC("styl"), FourCC("PICT") };
    return flavors;
}

CAppleEventObject* CClipboard::GetContainer() { return gApplication ? ApplicationObject() : nullptr; }

void CClipboard::GetElementToken(DescType, const AEDesc*, DescType, DescType, const AEDesc*, AEDesc*, long)
{
    RaiseError(errAENotAnElement); // the clipboard has no elements
}

// The clipboard is described as a property of its container, the application, and not by a number
// or a name.
void CClipboard::GetIndexDesc(DescType* keyForm, AEDesc* keyData)
{
    *keyForm = formPropertyID;
    DescType property = FourCC("pcli");
    RaiseOnOSErr(AECreateDesc(typeType, &property, sizeof property, keyData));
}

void CClipboard::GetData(CAppleEvent* event, AEDesc* result)
{
    OwnedDesc requested;
    event->GetOptionalParamDesc(keyAERequestedType, typeWildCard, &requested.desc);
    event->CheckRequiredParams();
    OwnedDesc types;
    // A single type is wrapped in a list of one, so that the loop below handles both forms. A
    // descriptor left at typeNull means that no type was asked for.
    if (requested.desc.descriptorType == typeType) {
        RaiseOnOSErr(AECreateList(nullptr, 0, false, &types.desc));
        RaiseOnOSErr(AEPutDesc(&types.desc, 0, &requested.desc));
    } else if (requested.desc.descriptorType == typeAEList) {
        RaiseOnOSErr(AEDuplicateDesc(&requested.desc, &types.desc));
    } else if (requested.desc.descriptorType != typeNull) {
        RaiseError(errAEWrongDataType);
    }
    LoadScrap();

    OwnedDesc list;
    RaiseOnOSErr(AECreateList(nullptr, 0, false, &list.desc));
    auto flavorDesc = [&](ResType flavor, AEDesc* out) -> bool {
        Handle data = nullptr;
        if (!GetDataHandle(flavor, &data))
            return false;
        HLock(data);
        OSErr err = AECreateDesc(flavor, *data, GetHandleSize(data), out);
        // AECreateDesc copied the bytes, so the handle can go, and it goes before the error is
        // raised so that it is not lost.
        DisposeHandle(data);
        RaiseOnOSErr(err);
        return true;
    };
    if (types.desc.descriptorType == typeNull) {
        // Every script flavor that is on the clipboard, in table order.
        for (ResType flavor : GetScriptFlavors()) {
            OwnedDesc item;
            if (flavorDesc(flavor, &item.desc))
                RaiseOnOSErr(AEPutDesc(&list.desc, 0, &item.desc));
        }
    } else {
        long count = 0;
        RaiseOnOSErr(AECountItems(&types.desc, &count));
        for (long i = 1; i <= count; ++i) {
            DescType wanted = 0;
            AEKeyword key = 0;
            DescType actual = 0;
            Size size = 0;
            RaiseOnOSErr(AEGetNthPtr(&types.desc, i, typeType, &key, &actual, &wanted, sizeof wanted, &size));
            // Each requested type gets at most one item, from the first flavor that can be coerced
            // to it. If PICT is wanted and TEXT cannot become a picture, the loop goes on to PICT
            // itself. A type that no flavor can supply is left out.
            for (ResType flavor : GetScriptFlavors()) {
                OwnedDesc item, coerced;
                if (!flavorDesc(flavor, &item.desc))
                    continue;
                if (AECoerceDesc(&item.desc, wanted, &coerced.desc) != noErr)
                    continue;
                RaiseOnOSErr(AEPutDesc(&list.desc, 0, &coerced.desc));
                break;
            }
        }
        // Only a request for certain types can fail here; without one, a clipboard holding no
        // script flavor gives an empty list.
        long found = 0;
        AECountItems(&list.desc, &found);
        if (found == 0)
            RaiseError(errAECantSupplyType); // none of the requested types is there
    }
    *result = list.desc;
    // The data now belongs to the result. Resetting the local descriptor keeps its destructor from
    // disposing of it.
    AEInitializeDesc(&list.desc);
}

void CClipboard::SetData(CAppleEvent* event, AEDesc*)
{
    OwnedDesc data;
    event->GetParamDesc(keyAEData, typeAEList, &data.desc);
    event->CheckRequiredParams();

    // Every item is coerced first; the clipboard is replaced only when all of them could be.
    struct Put {
        ResType type;
        // A copy of the bytes, because the coerced descriptor is gone before the clipboard is
        // written.
        std::vector<uint8_t> bytes;
    };
    std::vector<Put> puts;
    long count = 0;
    RaiseOnOSErr(AECountItems(&data.desc, &count));
    for (long i = 1; i <= count; ++i) {
        OwnedDesc item;
        AEKeyword key = 0;
        RaiseOnOSErr(AEGetNthDesc(&data.desc, i, typeWildCard, &key, &item.desc));
        bool any = false;
        // There is no break after a match: an item is stored in every script flavor it can be
        // coerced to, and it fails only when there is none.
        for (ResType flavor : GetScriptFlavors()) {
            OwnedDesc coerced;
            if (AECoerceDesc(&item.desc, flavor, &coerced.desc) != noErr)
                continue;
            Put put { flavor, std::vector<uint8_t>(size_t(AEGetDescDataSize(&coerced.desc))) };
            RaiseOnOSErr(AEGetDescData(&coerced.desc, put.bytes.data(), Size(put.bytes.size())));
            puts.push_back(std::move(put));
            any = true;
        }
        if (!any)
            RaiseError(errAECoercionFail);
    }

    LoadScrap();
    ClearScrap();
    // Given two items "a" and "b" that both become TEXT, the clipboard ends up with "a", and the
    // refusal of "b" is passed over.
    for (const Put& put : puts) {
        ScrapRef scrap = CurrentScrap();
        OSStatus err
            = PutScrapFlavor(scrap, put.type, kScrapFlavorMaskNone, Size(put.bytes.size()), put.bytes.data());
        // An item can give a flavor another item gave already: the first one stays.
        if (err != noErr && err != duplicateScrapFlavorErr)
            RaiseOnOSErr(OSErr(err));
    }
    UnloadScrap();
    // Comes after all flavors are stored, since it redraws the window from the clipboard as well
    // as marking the change as the program's own.
    NoteDataChanged();
}
