// A pane over one Control Manager control. Controls live in window coordinates, so a control
// prepares its port with origin (0, 0) and keeps its control on the pane's interior rectangle
// as the pane moves and changes size. While gControlDrawHold is above 0 controls do not draw,
// and value changes are made without drawing. A value change is broadcast as "CON0".
#pragma once

#include "platform/controls/controls.h"
#include "views/Pane.h"

// The reason code of a value change; the info is a pointer to the 16-bit value.
constexpr long kControlValueChanged = 0x434F4E30; // 'CON0'

class CControl : public CPane {
public:
    CControl();
    CControl(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);
    ~CControl() override;

    // ---- Operations introduced here, in slot order
    virtual void SetValue(short value);
    virtual short GetValue();
    virtual void SetMaxValue(short value);
    virtual short GetMaxValue();
    virtual void SetMinValue(short value);
    virtual short GetMinValue();
    virtual void SetTitle(ConstStr255Param title);
    virtual void GetTitle(Str255 title);
    virtual void SetActionProc(ControlActionUPP action);
    // After the thumb was dragged and released with a changed value.
    virtual void DoThumbDragged(short /*change*/) { }
    // After a click was released inside a part of the control.
    virtual void Toggle(short /*part*/) { }
    virtual void EmptyControlHook() { }

    // ---- CView and CPane
    void Show() override;
    void Hide() override;
    void MakeActive() override;
    void MakeInactive() override;
    void SetPreparedView() override;
    void PrepareToDraw() override;
    void DrawWithSubviews(const Rect* area) override;
    void DrawIfVisible(const Rect* area) override;
    void OffsetBy(int32_t dh, int32_t dv, bool redraw) override;
    void ChangeSizeBy(const Rect& delta, bool redraw) override;
    void InvalidateLongRect(const Rect32& r) override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;

    ControlHandle GetMacControl() const { return itsControl; }

protected:
    // The pane's interior rectangle in window coordinates.
    Rect InteriorWindowRect();
    // Moves (and sizes) the control onto the interior rectangle without drawing.
    void PlaceControl(bool redraw, bool resize);
    // Sets one of value, minimum or maximum, without drawing while the hold count is up.
    void SetControlField(void (*setter)(ControlHandle, SInt16), short value);

    ControlHandle itsControl = nullptr;
};
