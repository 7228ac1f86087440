// CDocument: the director of a window that shows a file. It owns its file and optionally a
// printer, answers the file commands (save, save as, page setup, print), closes its file when
// it closes, and is the scripting object of class "docu". It stands between the printer and
// the pane that draws the printed pages.
#pragma once

#include "framework/AppleEventObject.h"
#include "framework/Director.h"

class CFile;
struct FSSpec;
class CFileRef;
class CFileSel;
class CPane;
class CPrinter;

// The "savo" parameter of the close or quit event being handled ("ask " when none).
OSType GetCloseSaveOption();
void SetCloseSaveOption(OSType option);

class CDocument : public CDirector, public CAppleEventObject {
public:
    explicit CDocument(bool printable);
    ~CDocument() override;

    void EnsurePrinter(bool create);

    // Virtual operations, in slot order.
    virtual void SendCloseEvent(AESendMode mode);
    virtual void SendPrintEvent(AESendMode mode);
    virtual void SendOpenEvent(AESendMode mode);
    virtual void SendSaveEvent(bool withFile, AESendMode mode);
    virtual bool ConfirmClose(bool quitting);
    virtual void NewFileStub() = 0;
    virtual void OpenFile() = 0;
    virtual void SetFileType(OSType type);
    virtual void DocumentHookA() { }
    virtual void DocumentHookB() { }
    virtual void InitPrinting();
    virtual void MakePrinter();
    virtual void UpdatePageSize();
    virtual short CountPages();
    virtual void SetPageRange(short* firstPage, short* lastPage);
    virtual void PrintPage(short page);
    virtual void EndPrinting();
    virtual void UsePrintSource(CPane* pane, CPrinter* printer);
    virtual void RestorePrintSource();
    virtual bool Save();
    virtual bool SaveToFile(CFileSel& selection);
    virtual void DocumentHookC() { }
    virtual bool SaveAs();
    virtual void AskSaveFile(CFileSel& selection);
    virtual void GetName(Str255 out);
    virtual void SetOptionFlag(UInt8 flag);

    // The object model.
    CAppleEventObject* GetFocusObject() override;
    void HandleAppleEvent(CAppleEvent* event, AEDesc* result) override;
    void Clone(CAppleEvent* event, AEDesc* result) override;
    CAppleEventObject* GetContainer() override;
    DescType GetClassCode() override;
    DescType GetDefaultType() override;
    void GetElementName(Str255 name) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    void GetElementByIndex(DescType elementClass, long index, AEDesc* token) override;
    void CountElementsOfClass(DescType elementClass, long* count) override;
    void GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out) override;
    void SetProperty(DescType property, const AEDesc* data) override;

    virtual void CheckNotOpen(const CFileRef& file);

    // The print loop's questions to the document that prints: the range it settles, the next
    // chunk of pages, and the end of the job. The base prints its own print pane's pages once.
    virtual void BeginPrintRange(short* firstPage, short* lastPage);
    virtual bool AdvanceToPage(short* firstPage, short* lastPage);
    virtual void EndPrintJob();

    // Chain of command and director overrides.
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;
    bool Close(bool quitting) override;
    void HandleCloseEvent(CAppleEvent* event) override;
    void SetName(ConstStr255Param name) override;
    // Renames the document's file to a Unicode name; the window title follows only a rename
    // that succeeded.
    virtual void SetNameString(const class CString& name);

    // Read access.
    CFile* GetFile() const { return itsFile; }
    CPrinter* GetPrinter() const { return itsPrinter; }
    CPane* GetPrintPane() const { return itsPrintPane; }
    short GetPageWidth() const { return pageWidth; }
    short GetPageHeight() const { return pageHeight; }
    OSType GetDocFileType() const { return fileType; }
    UInt8 GetOptionFlag() const { return optionFlag; }

protected:
    virtual void PrintFromAppleEvent(CAppleEvent* event);
    void HandleSaveEvent(CAppleEvent* event);
    // A "kfil" parameter: the document's file becomes the given one, opened first; the file
    // is switched only when that succeeded.
    void RetargetFile(const FSSpec& spec);
    void ReadPageRect();

    CPane* itsPrintPane = nullptr;
    CFile* itsFile = nullptr; // owned
    CPrinter* itsPrinter = nullptr; // owned
    short pageWidth = 576;
    short pageHeight = 720;
    CPane* itsSavedPrintPane = nullptr;
    CPrinter* itsSavedPrinter = nullptr;
    UInt8 optionFlag = 1;
    OSType fileType = 0;
};
