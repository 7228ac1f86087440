// The base of every object that scripts can address: the application, documents, the
// clipboard, windows, and the short-lived objects that stand for a property, a file or a range
// of text. An object reaches the object resolution as a "Tokn" token descriptor holding its ID
// in the process-wide table of live objects (never its address); a "null" token stands for the
// application. All such objects sit in one list, newest first; temporary ones are deleted when
// the Apple event that made them ends (a stack of marks into the list, one per event wrapper).
#pragma once

#include "platform/appleevents/aecodes.h"
#include "platform/appleevents/aedesc.h"
#include "platform/base/types.h"

#include <cstdint>

class CAppleEvent;

class CAppleEventObject {
public:
    explicit CAppleEventObject(bool temporary = false);
    virtual ~CAppleEventObject();
    CAppleEventObject(const CAppleEventObject&) = delete;
    CAppleEventObject& operator=(const CAppleEventObject&) = delete;

    // ---- The object list and the mark stack
    static void PushObjectMark();
    static void PopObjectMark();
    static CAppleEventObject* GetListHead();
    static int GetMarkDepth();

    // ---- Tokens
    // The object of a token: "null" is the application's part. A token whose ID names no live
    // object raises errAENoSuchObject; another type fails the check "IsToken(token)" and raises
    // errAEEventNotHandled.
    static CAppleEventObject* GetTokenObject(const AEDesc* token);
    // The object of a "Tokn" token, or null for anything else (no live object, another type).
    static CAppleEventObject* FindTokenObject(const AEDesc* token);
    static void DisposeTokenDesc(AEDesc* token);
    static bool IsTokenOfList(const AEDesc* token);

    // ---- Virtual operations, in slot order
    virtual void DisposeIfTemporary();
    virtual void HandleAppleEvent(CAppleEvent* event, AEDesc* result);
    virtual void Clone(CAppleEvent* event, AEDesc* result);
    virtual void CountElements(CAppleEvent* event, AEDesc* result);
    virtual void CreateElement(CAppleEvent* event, AEDesc* result);
    virtual void Delete(CAppleEvent* event, AEDesc* result);
    virtual void GetData(CAppleEvent* event, AEDesc* result);
    virtual void GetDataDesc(const AEDesc* requestedTypes, AEDesc* out);
    virtual void GetDataSize(CAppleEvent* event, AEDesc* result);
    virtual void Move(CAppleEvent* event, AEDesc* result);
    virtual void SetData(CAppleEvent* event, AEDesc* result);
    virtual void Cut(CAppleEvent* event, AEDesc* result);
    virtual void Copy(CAppleEvent* event, AEDesc* result);
    virtual void Paste(CAppleEvent* event, AEDesc* result);
    virtual void IsUniform(CAppleEvent* event, AEDesc* result);
    virtual void GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out);
    virtual void SetProperty(DescType property, const AEDesc* data);
    [[noreturn]] virtual void FailEvent();
    virtual CAppleEventObject* GetFocusObject();
    virtual CAppleEventObject* GetContainer() = 0;
    virtual DescType GetClassCode() = 0;
    virtual DescType GetDefaultType() = 0;
    virtual DescType GetBestType();
    virtual long GetIndex();
    virtual void GetElementName(Str255 name);
    virtual void GetNameDesc(AEDesc* out);
    virtual void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon);
    virtual void GetElementByIndex(DescType elementClass, long index, AEDesc* token);
    virtual void GetElementByName(DescType elementClass, ConstStr255Param name, AEDesc* token);
    virtual void GetElementByID(DescType elementClass, long id, AEDesc* token);
    virtual void GetSelectionToken(DescType desiredClass, const AEDesc* containerToken,
        DescType containerClass, DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon);
    virtual void CountElementsOfClass(DescType elementClass, long* count);
    virtual void Compare(DescType op, bool thisFirst, const AEDesc* other, bool* result);
    virtual bool SameObject(CAppleEventObject* other);
    virtual void MakeMarkToken(AEDesc* markToken);
    virtual void MarkObject(const AEDesc*, long) { }
    virtual void AdjustMarks(long, long) { }
    virtual void MakeObjectSpecifier(AEDesc* out);
    virtual void GetIndexDesc(DescType* keyForm, AEDesc* keyData);
    virtual void MakeTokenDesc(AEDesc* out);
    virtual bool RepresentsList();
    virtual void MakeEventToSelf(
        AEEventClass eventClass, AEEventID eventID, bool withObject, AppleEvent* out);
    virtual void SendToSelf(AEEventClass eventClass, AEEventID eventID, bool withObject, AESendMode mode);
    virtual void SendCreateElement(DescType elementClass);
    virtual void SendSetProperty(
        DescType property, DescType type, const void* data, long size, AESendMode mode);
    virtual void SendEvent(AppleEvent* event, AESendMode mode);
    virtual void DeleteObjectsUntil(CAppleEventObject* mark);

    // Read access.
    long GetUniqueID() const { return itsUniqueID; }
    bool IsTemporary() const { return itsTemporary; }
    CAppleEventObject* NextObject() const { return itsNext; }

protected:
    void LinkObject();
    void UnlinkObject();
    static void RemoveFromMarkStack(CAppleEventObject* object);
    // The elements of a class from one boundary to the other (tokens of elements, indexes
    // counted from the end when negative, or ordinals), as a list of tokens.
    void GetElementsInRange(DescType elementClass, const AEDesc* rangeData, AEDesc* token);

    int32_t itsUniqueID;
    CAppleEventObject* itsNext = nullptr; // the next older object
    CAppleEventObject* itsPrev = nullptr; // the next newer object
    bool itsTemporary;
};

// The application's part of the object model, or null without an application.
CAppleEventObject* ApplicationObject();
