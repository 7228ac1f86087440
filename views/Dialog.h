// A dialog window: its items are buttons, check boxes, radio buttons and text fields. It knows
// its default button, presses buttons from the keyboard (Return and Enter the default, Escape
// and command-period Cancel), moves the focus between fields with Tab, validates its fields
// before it closes, and can hold its items in a scrolling panorama. Items are addressed by the
// command of their button: 100 is OK and 101 Cancel.
#pragma once

#include "views/Window.h"

class CButton;
class CPanorama;

enum : long { cmdDialogOK = 100, cmdDialogCancel = 101, kDismissByClose = 4 };

// The record of a walk over the tab targets.
struct TabTargets {
    CView* current = nullptr;
    bool found = false;
    CView* first = nullptr;
    CView* last = nullptr;
    CView* next = nullptr;
    CView* previous = nullptr;
};

class CDialog : public CWindow {
public:
    CDialog();
    CDialog(short resID, CBureaucrat* supervisor);
    CDialog(const Rect& bounds, bool show, short procID, bool hasCloseBox, CBureaucrat* supervisor);
    void InitDialogFields();
    void InitFromResource(short resID, CView* enclosure, CBureaucrat* supervisor);
    void InitWithParams(const Rect& bounds, bool show, short procID, bool hasCloseBox, CView* enclosure,
        CBureaucrat* supervisor);

    // ---- Overrides, in slot order
    void EmptyHookA() override { }
    void EmptyHookB() override { }
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void CloseDirectly() override;

    // ---- Introduced here, in slot order
    virtual void TabToNextField(bool forward);
    virtual void FindTabTargets(TabTargets& record);
    virtual CButton* FindItemByID(long command);
    virtual void SetItemActive(long command, bool active);
    virtual void SetDefaultButtonByID(long command);
    virtual void SetDefaultButtonObject(CButton* button);
    virtual void ScrollItemIntoView(CView* view);
    virtual bool ValidateFields();
    virtual void MakeContents(bool hBar, bool vBar, bool sizeBox);

    // The first tab target, or null.
    CView* FirstTabTarget();

    void MakeActive() override;

    CButton* GetDefaultButton() const { return itsDefaultButton; }
    CPanorama* GetContents() const { return itsContents; }
    bool ScrollsContents() const { return scrollsContents; }

protected:
    CButton* itsDefaultButton = nullptr;
    CPanorama* itsContents = nullptr;
    bool scrollsContents = false;
};
