// The application as the root of the object model: its elements (windows and documents), its
// properties, the required events, recording notifications, the terminology request and
// activation, and the New and Quit commands sent to itself as Apple events.
#include "framework/AppleEvent.h"
#include "framework/AppleEventObject.h"
#include "framework/Application.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/Property.h"
#include "framework/ToolboxCalls.h"
#include "framework/ViewLink.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/process/processes.h"
#include "platform/resources/resources.h"

namespace {

constexpr DescType kClassWindow = FourCC("cwin");
constexpr DescType kClassDocument = FourCC("docu");

// A director that scripts see as a document: it carries the object model with class "docu".
CAppleEventObject* DocumentObject(CDirector* director)
{
    // A null director, or one that carries no object model, makes the cast yield null; one with an
    // object model but another class code is turned away too. Counting, indexing and the focus
    // search share this filter, so they agree on what a document is.
    auto* object = dynamic_cast<CAppleEventObject*>(director);
    return object && object->GetClassCode() == kClassDocument ? object : nullptr;
}

long WindowCount()
{
    // Without a window counting service the count is 0. GetElementByIndex leans on that: it then
    // refuses the index before it reaches nthWindowObject, so a service that supplies numWindows
    // must supply nthWindowObject as well.
    const ViewServices& views = GetViewServices();
    return views.numWindows ? views.numWindows() : 0;
}

} // namespace

CAppleEvent* CApplication::NewAppleEvent(const AppleEvent* event, AppleEvent* reply, long refcon)
{
    return new CAppleEvent(event, reply, refcon);
}

// ---- Events ----

void CApplication::HandleAppleEvent(CAppleEvent* event, AEDesc* result)
{
    // An event claimed below returns from its branch; the rest drop through to the base class at
    // the end. A new case must return too, or its event would be handled twice.
    OSType cls = event->GetEventClass(), id = event->GetEventID();
    if (cls == kCoreEventClass) {
        switch (id) {
        case kAEOpenApplication:
            event->CheckRequiredParams();
            // The first document is asked for through the chain of command, starting at gTarget,
            // rather than by calling CreateDocument. With no target the event succeeds and nothing
            // is made.
            if (itsOpenUntitledAtStart && gTarget)
                gTarget->HandleCommand(cmdNew);
            return;
        case kAEOpenDocuments:
        case kAEPrintDocuments:
            return OpenDocumentsFromEvent(event);
        case kAEQuitApplication:
            return HandleQuitEvent(event);
        case kAENotifyStartRecording:
            itsRecording = true;
            return;
        case kAENotifyStopRecording:
            itsRecording = false;
            return;
        default:
            break;
        }
    } else if (cls == kASAppleScriptSuite && id == kGetAETE) {
        return HandleGetTerminology(event);
    } else if (cls == kAEMiscStandards && id == kAEActivate) {
        // A high part of 0 with kCurrentProcess is the Process Manager's way of naming the calling
        // process.
        ProcessSerialNumber self { 0, kCurrentProcess };
        RaiseOnOSErr(SetFrontProcess(&self));
        return;
    }
    CAppleEventObject::HandleAppleEvent(event, result);
}

void CApplication::HandleQuitEvent(CAppleEvent* event)
{
    OSType option = kAEAsk;
    event->GetOptionalParamCode(keyAESaveOptions, typeEnumerated, &option);
    event->CheckRequiredParams();
    // The documents' close save option is the documents' own; it comes with them.
    RequestQuit();
    // If itsRunning is still set after RequestQuit, the quit was called off; the call's own result
    // is not looked at. SendQuitEvent recognises this same error code, so the two must change
    // together.
    if (itsRunning)
        RaiseException(errAEEventNotHandled, MakeMessageCode(131, 7)); // a document refused to close
}

void CApplication::SendQuitEvent(OSType saveOption)
{
    AppleEvent event;
    MakeEventToSelf(kCoreEventClass, kAEQuitApplication, false, &event);
    CWatchDesc watch(&event);
    AEDesc option;
    CreateTypeDesc(typeEnumerated, saveOption, &option);
    CWatchDesc watchOption(&option);
    RaiseOnOSErr(AEPutParamDesc(&event, keyAESaveOptions, &option));
    // One failure is swallowed: errAEEventNotHandled while itsRunning is still set, which is what
    // HandleQuitEvent raises on a refusal. The same code with itsRunning already clear, or a
    // different error, goes on to the caller.
    try {
        SendEvent(&event, kAEAlwaysInteract);
    } catch (const CException& e) {
        // A document that refused to close has had its say; quitting directly is as quiet.
        if (!(e.error == errAEEventNotHandled && itsRunning))
            throw;
    }
}

void CApplication::HandleGetTerminology(CAppleEvent* event)
{
    uint8_t bytes[4];
    event->GetParamPtr(keyDirectObject, typeSInt32, 4, bytes);
    uint32_t requested = qb::ByteReader(bytes, 4).u32();
    event->CheckRequiredParams();
    // Get1Resource looks in the current resource file alone, so itsResFile is made current first.
    // The old file is put back before the nil check, so that a failed load does not leave the
    // wrong file current.
    ResFileRefNum saved = CurResFile();
    UseResFile(itsResFile);
    Handle aete = nullptr;
    {
        CanFailScope canFail;
        aete = Get1Resource(typeAETE, 0);
    }
    UseResFile(saved);
    RaiseOnNilResource(aete);
    Size size = GetHandleSize(aete);
    qb::ByteReader r(*aete, size_t(size));
    // The four bytes after the first two are matched whole against the requested code. A resource
    // shorter than 6 bytes fails r.ok() and counts as a mismatch; either way the resource is
    // released before the error is raised.
    r.seek(2);
    uint32_t language = r.u32();
    if (!r.ok() || language != requested) {
        ReleaseResource(aete);
        RaiseEventNotHandled();
    }
    AppleEvent* reply = event->GetReply();
    // A sender that wants no reply gives a typeNull descriptor, and the request then ends without
    // error. The result is held in err and raised later, so that the resource is released on
    // failure as well.
    OSErr err = reply && reply->descriptorType != typeNull
        ? AEPutParamPtr(reply, keyDirectObject, typeAETE, *aete, size)
        : OSErr(noErr);
    ReleaseResource(aete);
    RaiseOnOSErr(err);
}

void CApplication::OpenDocumentsFromEvent(CAppleEvent* event)
{
    // Opening needs file selections, which the file layer makes; until then a file list is
    // read and refused rather than lost unseen.
    AEDescList list;
    // The list is fetched ahead of CheckRequiredParams so that the direct object counts as read
    // when the check runs.
    event->GetListParam(keyDirectObject, &list);
    CWatchDesc watch(&list);
    event->CheckRequiredParams();
    RaiseEventNotHandled();
}

void CApplication::CreateElement(CAppleEvent* event, AEDesc* result)
{
    DescType cls = event->GetParamCode(keyAEObjectClass, typeType);
    AEDesc location;
    OSType position = 0;
    event->GetInsertionLocation(false, &location, &position);
    event->CheckRequiredParams();
    // One form is accepted: a new document at the top level, where the location is the null
    // descriptor that stands for the application. The test comes before CreateDocument, so a
    // refused event creates nothing.
    if (location.descriptorType != typeNull || cls != kClassDocument)
        RaiseEventNotHandled();
    CreateDocument();
    // CreateDocument returns nothing, so the new document is picked up from itsLastDirector. An
    // override must therefore leave its document there, as a director whose class code is "docu";
    // otherwise the event is refused.
    CAppleEventObject* document = itsLastDirector ? DocumentObject(itsLastDirector) : nullptr;
    if (!FW_CHECK(document, "CApplication_"))
        RaiseEventNotHandled();
    // From here on the document exists. If a step below throws, it is deleted before the exception
    // goes on, so a script that gets an error is not left with a stray document.
    try {
        uint8_t properties[4];
        event->GetOptionalParamPtr(keyAEPropData, typeType, 4, properties);
        document->MakeObjectSpecifier(result);
    } catch (...) {
        delete itsLastDirector;
        throw;
    }
}

// ---- Properties and elements ----

void CApplication::GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out)
{
    switch (property) {
    case typeVersion: {
        Handle vers = GetResourceCanFail(typeVersion, 1);
        if (!vers)
            RaiseException(memFullErr, 0);
        CreateDescOrThrow(typeVersion, *vers, GetHandleSize(vers), out);
        return;
    }
    case FourCC("pisf"):
        // Worked out from gInBackground at each request, not stored: true while the application is
        // in front.
        return CreateBooleanDesc(!gInBackground, out);
    default:
        return CAppleEventObject::GetProperty(property, requestedTypes, out);
    }
}

CAppleEventObject* CApplication::GetFocusObject()
{
    if (!itsDirectors)
        return nullptr;
    for (long i = 1; i <= itsDirectors->GetNumItems(); ++i) {
        CDirector* director = itsDirectors->ItemAt(i);
        // The first active document in list order decides, and its answer is returned even when
        // that is null; later directors are not asked.
        if (CAppleEventObject* document = DocumentObject(director); document && director->IsActive())
            return document->GetFocusObject();
    }
    return nullptr;
}

void CApplication::GetElementName(Str255 name)
{
    ProcessSerialNumber self { 0, kCurrentProcess };
    ProcessInfoRec info;
    info.processInfoLength = 60;
    name[0] = 0;
    // The Process Manager writes the name straight into the caller's buffer. On failure the length
    // byte is cleared again, so the caller gets an empty string rather than an error.
    info.processName = name;
    if (GetProcessInformation(&self, &info) != noErr)
        name[0] = 0;
}

void CApplication::GetElementToken(DescType desiredClass, const AEDesc* containerToken,
    DescType containerClass, DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    if (desiredClass == typeProperty) {
        OSType property = GetTypeCode(keyData);
        // Stays 0 for a property that no case below claims, which sends the request on to the base
        // class. The clipboard case ends the same way when there is no clipboard object.
        DescType valueType = 0;
        switch (property) {
        case FourCC("pcli"): {
            // The clipboard director answers for itself: getting and setting the clipboard.
            const ViewServices& views = GetViewServices();
            if (CAppleEventObject* clipboard = views.clipboardObject ? views.clipboardObject() : nullptr)
                return clipboard->MakeTokenDesc(token);
            break;
        }
        case FourCC("pins"):
        case FourCC("pusl"):
            return GetSelectionToken(
                desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
        case FourCC("pisf"):
            valueType = typeBoolean;
            break;
        case FourCC("pnam"):
            valueType = typeIntlText;
            break;
        case typeVersion:
            valueType = typeSInt32;
            break;
        default:
            break;
        }
        if (valueType) {
            (new CProperty(this, property, valueType))->MakeTokenDesc(token);
            return;
        }
    }
    if (keyForm == formRange && (desiredClass == kClassWindow || desiredClass == kClassDocument))
        return GetElementsInRange(desiredClass, keyData, token);
    CAppleEventObject::GetElementToken(
        desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

void CApplication::GetElementByIndex(DescType elementClass, long index, AEDesc* token)
{
    if (elementClass == kClassWindow) {
        // An index from a script is outside data: out of range is the event's error, not a
        // failed internal check.
        if (index < 1 || index > WindowCount())
            RaiseError(errAEIllegalIndex);
        CAppleEventObject* window = GetViewServices().nthWindowObject(index);
        if (!window)
            RaiseError(errAENoSuchObject);
        return window->MakeTokenDesc(token);
    }
    if (elementClass == kClassDocument) {
        if (index < 1)
            RaiseError(errAEIllegalIndex);
        // n counts documents, not directors. With the list document, other director, document,
        // index 2 passes over the second entry and returns the third; index 3 runs off the end and
        // raises errAEIndexTooLarge.
        long n = 0;
        for (long i = 1; itsDirectors && i <= itsDirectors->GetNumItems(); ++i)
            if (CAppleEventObject* document = DocumentObject(itsDirectors->ItemAt(i));
                document && ++n == index)
                return document->MakeTokenDesc(token);
        RaiseError(errAEIndexTooLarge);
    }
    CAppleEventObject::GetElementByIndex(elementClass, index, token);
}

void CApplication::CountElementsOfClass(DescType elementClass, long* count)
{
    if (elementClass == kClassWindow) {
        *count = WindowCount();
        return;
    }
    if (elementClass == kClassDocument) {
        // Uses the same list and filter as GetElementByIndex, so each index from 1 to this count
        // finds a document.
        long n = 0;
        for (long i = 1; itsDirectors && i <= itsDirectors->GetNumItems(); ++i)
            if (DocumentObject(itsDirectors->ItemAt(i)))
                ++n;
        *count = n;
        return;
    }
    CAppleEventObject::CountElementsOfClass(elementClass, count);
}

// The application is the outermost container, so its specifier is the null descriptor.
// CreateElement tests for the same typeNull when it checks where a new element goes.
void CApplication::MakeObjectSpecifier(AEDesc* out) { AEInitializeDesc(out); }
