// CFileSel: one file chosen by the user or named by the program: the reply of an open or save
// dialog, or a stored file reference. Runs the open and save dialogs (optionally with a custom
// area of dialog items) and remembers the last choice, so that the next dialog opens in the
// same folder.
#pragma once

#include "framework/FileRef.h"
#include "platform/navigation/navigation.h"

class CString;

// Called with (item, dialog, first item number, user data); item -1 when the dialog starts.
struct DialogRecord;
using FileSelItemHitProc = void (*)(short item, DialogRecord* dialog, short firstItem, void* userData);

// The custom area handed to the dialog as its client data.
struct FileSelCustomArea {
    Handle itemList = nullptr;
    short width = 0;
    short height = 0;
    FileSelItemHitProc itemHit = nullptr;
    void* userData = nullptr;
    AEDesc* location = nullptr;
};

class CFileSel {
public:
    enum Kind : UInt8 { kTypeNone = 0, kTypeNavReply = 2, kTypeFileRef = 3 };

    CFileSel();
    explicit CFileSel(const CFileRef& ref);
    explicit CFileSel(const FSSpec& spec);
    explicit CFileSel(class CFile& file);
    CFileSel(const CFileSel&) = delete;
    CFileSel& operator=(const CFileSel&) = delete;
    ~CFileSel();

    bool IsValid();
    CFileRef GetFileRef();
    OSType GetFileType();
    void ChooseFile(const OSType* types, short count, bool allowPreviews);
    void PutFile(ConstStr255Param message, const CString& defaultName, OSType fileType, OSType creator,
        short customAreaID, FileSelItemHitProc itemHit, void* userData);
    void PutFileDefault(ConstStr255Param message, const CString& defaultName, OSType fileType);
    static bool ReturnTrue() { return true; }

    static void NavEventCallback(NavEventCallbackMessage selector, NavCBRecPtr parms, void* userData);

    // The remembered selection: made before the application starts, destroyed at exit.
    static CFileSel& Remembered();

    Kind GetKind() const { return itsKind; }
    bool IsSave() const { return itsSave; }

private:
    struct RememberedTag { };
    explicit CFileSel(RememberedTag);
    void DisposeReply();
    void TakeDefaultLocation(AEDesc& location);
    void Remember();

    NavReplyRecord itsReply;
    bool itsSave = false;
    CFileRef itsFileRef;
    Kind itsKind = kTypeNone;
};
