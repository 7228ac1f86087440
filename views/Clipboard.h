// The clipboard director: reads and writes flavors of the system clipboard, notices when the
// program or another application changed it across suspend and resume, keeps a clipboard
// window that shows the contents, and is the application's "pcli" property, through which
// scripts get and set the clipboard. One per application (gScrapDirector).
//
// A change by another application is seen through the clipboard's owner-change signal: the
// current scrap gets a new identity whenever another owner takes the clipboard, whatever the
// number of flavors it then holds.
#pragma once

#include "framework/AppleEventObject.h"
#include "framework/Director.h"
#include "platform/scrap/scrap.h"

#include <vector>

class CPanorama;
class CScrollPane;

enum : short { kScrapChangedOutside = 0, kScrapChangedByProgram = 1, kScrapUnchanged = 2 };

class CClipboard : public CDirector, public CAppleEventObject {
public:
    explicit CClipboard(bool withWindow);
    ~CClipboard() override;
    void InitClipboard(long ignored, bool withWindow);
    void SetUpClipboard(long ignored, bool withWindow);

    // ---- Operations introduced here, in slot order
    virtual void ShowClipboard();
    virtual void PutFlavor(ResType type, Handle data);
    // False when the flavor is absent; with a handle, the data is copied into it.
    virtual bool GetFlavor(ResType type, Handle data);
    virtual short CompareScrapState();
    virtual void NoteScrapState();
    virtual void ImportScrap() { }
    virtual void ExportScrap() { }
    virtual void ClearScrap();
    virtual void ClearClipboard();
    virtual void PutDataAndRefresh(ResType type, Handle data);
    // A new handle with the flavor's data, or false with *data null when it is absent.
    virtual bool GetDataHandle(ResType type, Handle* data);
    virtual long GetDataSize(ResType type);
    virtual void NoteDataChanged();
    virtual void ShowContents();
    // Takes over the data handle; null leaves the window empty.
    virtual CPanorama* MakeContentPane(ResType type, Handle data);

    // ---- CAppleEventObject
    void GetData(CAppleEvent* event, AEDesc* result) override;
    void SetData(CAppleEvent* event, AEDesc* result) override;
    // The flavors offered to scripts, in order.
    virtual const std::vector<ResType>& GetScriptFlavors();
    CAppleEventObject* GetContainer() override;
    DescType GetClassCode() override { return FourCC("pcli"); }
    DescType GetDefaultType() override { return FourCC("list"); }
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    void GetIndexDesc(DescType* keyForm, AEDesc* keyData) override;

    // ---- CDirector
    void SuspendDirectors() override;
    void ResumeDirectors() override;
    bool Close(bool quitting) override;
    void CloseWindow(CWindow* window) override;

    bool IsShown() const { return shown; }
    CPanorama* GetContentPane() const { return itsContentPane; }
    CScrollPane* GetScrollPane() const { return itsScrollPane; }
    long GetLastFlavorSize() const { return lastFlavorSize; }

protected:
    CPanorama* itsContentPane = nullptr;
    CScrollPane* itsScrollPane = nullptr;
    int32_t lastFlavorSize = 0;
    uint32_t notedFlavorCount = 0;
    ScrapRef notedScrap = nullptr;
    bool changedByProgram = false;
    bool shown = false;
};
