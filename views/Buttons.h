// Push buttons, check boxes and radio buttons: control panes that send a command number to
// their supervisor when clicked. A push button can be a dialog's default button and be pressed
// from the keyboard; check boxes and radio buttons keep an on/off value and belong to a group
// (views/GroupButtons.h), in which radio buttons exclude each other.
#pragma once

#include "framework/PtrArray.h"
#include "views/Control.h"
#include "views/GroupButtons.h"

class CButton : public CControl {
public:
    CButton();
    CButton(short resID, CView* enclosure, CBureaucrat* supervisor);
    CButton(short h, short v, short width, short height, ConstStr255Param title, bool visible, short procID,
        CView* enclosure, CBureaucrat* supervisor);
    ~CButton() override;

    void InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor);
    void InitWithParams(short h, short v, short width, short height, ConstStr255Param title, bool visible,
        short procID, CView* enclosure, CBureaucrat* supervisor);
    void MakeControlFromResource(short resID);
    void MakeControl(ConstStr255Param title, bool visible, short procID);
    void SetupColours();
    // Every button's background again, after the application's background changed.
    static void RefreshButtonBackgrounds();

    // ---- CView, CPane and CControl
    void GetInteriorRect(Rect32& r) override;
    void DrawIfVisible(const Rect* area) override;
    void Toggle(short part) override;

    // ---- Operations introduced here, in slot order
    virtual void SetClickCommand(long command) { clickCommand = int32_t(command); }
    virtual long GetClickCommand() { return clickCommand; }
    virtual void SetDefaultButton(bool isDefault);
    virtual void SimulateClick();

    short GetTitleWidthForBox();
    // The width change made (0 when the natural width does not fit and growing is not allowed).
    short SizeToFit(bool allowGrow);

    short GetProcID() const { return procID; }
    const Rect& GetStructureOutsets() const { return structureOutsets; }
    bool IsDefault() const { return isDefault; }

protected:
    void InitFields();
    void MeasureStructure(bool redraw);

    bool appearanceControl = false;
    int32_t clickCommand = 0;
    int16_t procID = 0;
    Rect structureOutsets { 0, 0, 0, 0 };
    bool isDefault = false;
};

extern CList<CButton>* gButtons; // every button that exists

class CCheckBox : public CButton, public CGroupButton {
public:
    CCheckBox();
    CCheckBox(short resID, CView* enclosure, CBureaucrat* supervisor);
    CCheckBox(short h, short v, short width, short height, ConstStr255Param title, bool visible,
        CView* enclosure, CBureaucrat* supervisor);

    void InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor);
    void InitWithParams(short h, short v, short width, short height, ConstStr255Param title, bool visible,
        CView* enclosure, CBureaucrat* supervisor);

    void SetValue(short value) override;
    void Toggle(short part) override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }

    virtual bool IsChecked() { return GetValue() == 1; }
    void TurnOff() override { SetValue(0); }
    short GetMemberValue() override { return GetValue(); }
    void SetMemberValue(short value) override { SetValue(value); }
};

class CRadioControl : public CButton, public CGroupButton {
public:
    CRadioControl();
    CRadioControl(short resID, CView* enclosure, CBureaucrat* supervisor);
    CRadioControl(short h, short v, short width, short height, ConstStr255Param title, bool visible,
        CView* enclosure, CBureaucrat* supervisor);
    ~CRadioControl() override;

    void InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor);
    void InitWithParams(short h, short v, short width, short height, ConstStr255Param title, bool visible,
        CView* enclosure, CBureaucrat* supervisor);

    void SetValue(short value) override;
    void Toggle(short part) override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }

    void TurnOff() override;
    bool IsGroupMember() override { return true; }
    short GetMemberValue() override { return GetValue(); }
    void SetMemberValue(short value) override { SetValue(value); }
};

// The reason code a radio button broadcasts as it goes.
constexpr long kRadioDying = 0x52414430; // 'RAD0'
