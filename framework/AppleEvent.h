// The wrapper of the Apple event being handled: typed, throwing access to its attributes and
// parameters, the direct object and the insertion location resolved once into tokens, the
// request to interact with the user, and the bracket around the temporary scripting objects
// made meanwhile (an object mark pushed by the constructor and popped by the destructor).
// Wrappers nest; gCurrentAppleEvent is the innermost. Also here: OutgoingEvent, an event built
// and sent to another process.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/base/types.h"

class CArray;

class CAppleEvent {
public:
    CAppleEvent();
    CAppleEvent(const AppleEvent* event, AppleEvent* reply, long refcon);
    virtual ~CAppleEvent();
    CAppleEvent(const CAppleEvent&) = delete;
    CAppleEvent& operator=(const CAppleEvent&) = delete;

    virtual OSType GetEventClass();
    virtual OSType GetEventID();
    virtual const AppleEvent* GetEvent();
    virtual AppleEvent* GetReply();
    virtual long GetRefCon();
    // The resolved direct object (a shallow copy: the wrapper keeps it); true when it was an
    // object specifier (or a list of them).
    virtual bool GetDirectObjectToken(AEDesc* token);
    virtual void GetInsertionLocation(bool required, AEDesc* token, OSType* position);
    // A new array (owned by the caller) of the list's items read as `type`, each `itemSize` bytes.
    virtual CArray* GetParamArray(const AEDescList* list, DescType type, long itemSize);
    virtual void GetListParam(AEKeyword key, AEDescList* out);
    virtual CArray* GetListParamArray(AEKeyword key, DescType type, long itemSize);
    virtual bool GotRequiredParams();
    virtual void CheckRequiredParams();
    virtual OSErr InteractWithUser(long timeout);
    virtual bool CanInteract(bool mustInteract);

    void SetEvent(const AppleEvent* event, AppleEvent* reply, long refcon);

    void GetAttributeDesc(AEKeyword key, DescType type, AEDesc* out);
    void GetAttributePtr(AEKeyword key, DescType type, long size, void* buffer);
    void GetParamDesc(AEKeyword key, DescType type, AEDesc* out);
    void GetParamPtr(AEKeyword key, DescType type, long size, void* buffer);
    bool GetOptionalParamDesc(AEKeyword key, DescType type, AEDesc* out);
    bool GetOptionalParamPtr(AEKeyword key, DescType type, long size, void* buffer);
    // A four-character code parameter ("type", "enum"), read from its big-endian bytes.
    OSType GetParamCode(AEKeyword key, DescType type);
    bool GetOptionalParamCode(AEKeyword key, DescType type, OSType* code);

    CAppleEvent* GetPreviousEvent() const { return itsPrevious; }

protected:
    void Reset();

    const AppleEvent* itsEvent = nullptr;
    AppleEvent* itsReply = nullptr;
    long itsRefCon = 0;
    OSType itsEventClass = 0;
    OSType itsEventID = 0;
    bool itsInteracted = false;
    bool itsDirectIsSpecifier = false;
    AEDesc itsDirectToken;
    AEDesc itsInsertionToken;
    OSType itsInsertionPosition = 0;
    CAppleEvent* itsPrevious = nullptr;
};

// The wrapper of the event being handled, null outside every handler.
extern CAppleEvent* gCurrentAppleEvent;

// An event built here and sent to another process (the file manager, service applications).
class OutgoingEvent {
public:
    OutgoingEvent(AEEventClass eventClass, AEEventID eventID, const ProcessSerialNumber* process);
    OutgoingEvent(AEEventClass eventClass, AEEventID eventID, OSType signature);
    ~OutgoingEvent();
    OutgoingEvent(const OutgoingEvent&) = delete;
    OutgoingEvent& operator=(const OutgoingEvent&) = delete;

    void PutParamPtr(AEKeyword key, DescType type, const void* buffer, Size size);
    void PutParamDesc(AEKeyword key, AEDesc* desc, bool disposeAfter);
    void PutInsertionLocation(AEDesc* object, OSType position, bool disposeObject);
    // Waits for the reply; its "errn" (0 when it has none).
    long SendAndWait(long timeout, AESendMode mode);
    void SendNoReply(AESendMode mode);
    void GetErrorString(Str255 out);
    void GetReplyParamPtr(AEKeyword key, DescType type, void* buffer, Size size);
    void GetReplyParamDesc(AEKeyword key, DescType type, AEDesc* out);
    // Sends and waits; an error in the reply is told in the stop alert `alertID` (^0 the event
    // ID, ^1 the reply's error text, ^2 the error number, ^3 the extra text), then the silent
    // cancel is raised.
    void SendAndReportError(long timeout, AESendMode mode, short alertID, ConstStr255Param extraText);

    static OSErr FindProcessBySignature(OSType processType, OSType signature, ProcessSerialNumber* out);

    const AppleEvent* GetEvent() const { return &itsEvent; }

private:
    void Make(AEEventClass eventClass, AEEventID eventID, DescType targetType, const void* target, Size size);

    AppleEvent itsEvent;
    AppleEvent itsReply;
};
