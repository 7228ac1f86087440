// A pane that shows an icon and acts as a button: it sends its command to the command target
// when clicked (at once on the press, or on a release inside after tracking), can repeat a
// command while held, send another command on a double click, an option-click, or when held
// still or context-clicked (for a pop-up menu), can latch down like a toggle, can be dragged
// (carrying its value as a private flavor) and can take a drop. It reports its state changes
// to its dependents.
//
// The icon is a colour icon shared through the icon cache by resource ID (drawn with its
// selected, ghosted and disabled looks, its label colour and its shadow; its mask decides hits
// when the button hits by region), or a registered icon reference plotted in the frame (its
// shape decides hits).
#pragma once

#include "platform/icons/iconrefs.h"
#include "views/ColourIcon.h"
#include "views/Pane.h"

// Broadcasts: a record of the button's view ID, its command and the value.
enum : long {
    kIButtonPressed = 500, // value: pressed
    kIButtonToggled = 501, // value: the new state
    kIButtonEnabled = 502,
    kIButtonDisabled = 503,
};
struct IButtonChange {
    int32_t viewID;
    int32_t command;
    int32_t value;
};

// Click modes.
enum : uint8_t { kIButtonActOnPress = 0, kIButtonTrack = 1, kIButtonLatch = 2 };

constexpr FlavorType kIButtonFlavor = FourCC("JWIB");

class CIButton : public CPane {
public:
    CIButton() = default;
    ~CIButton() override;

    // The "IBut" template: the pane's 22 bytes, then view ID, click mode, hit by region, colour
    // icon ID, command, double-click command, shadow and three icon options.
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    // A button 2 pixels wider and higher than its icon, at (h - 1, v - 1).
    void InitWithIcon(CView* enclosure, CBureaucrat* supervisor, short h, short v, uint8_t hSizing,
        uint8_t vSizing, short iconID, bool makeActive);
    // A button of its present size (32 by 32 when it has none) at (h, v) showing the icon
    // reference (acquired; a failure raises).
    void InitWithIconRef(CView* enclosure, CBureaucrat* supervisor, short h, short v, uint8_t hSizing,
        uint8_t vSizing, IconRef iconRef, bool makeActive);

    // Releases the icon to the cache and takes the cached one for the IDs, centred.
    void SetIcon(short iconID, short selectedIconID);
    // Releases the icon and the icon reference and takes the reference (acquired).
    void SetIconRef(IconRef iconRef);
    void SetToggleState(bool on);
    // Stretches the icon (which must exist) to the rectangle, centred again.
    void ScaleIcon(const Rect& r);
    CEIcon* GetIcon() const { return itsIcon; }
    IconRef GetIconRef() const { return itsIconRef; }

    // ---- Overrides
    bool ContainsWindowPoint(Point where) override;
    void MakeActive() override;
    void MakeInactive() override;
    void HandleClickEvent(MouseInfo* info) override;
    void SetOptionFlag(bool enable) override;
    bool GetOptionFlag() override { return enabled; }
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;

    // ---- Introduced here, in slot order
    virtual void DrawCurrentState();
    virtual void DrawState(uint8_t state);
    virtual void ShowPressed(bool pressed);

    // ---- Drag and drop
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;

    // Settings the button's owner makes after initialising it.
    uint8_t clickMode = kIButtonTrack;
    bool hitByRegion = true;
    bool hasShadow = false;
    FlavorType extraFlavorType = 0;
    const void* extraFlavorData = nullptr;
    Size extraFlavorSize = 0;
    FlavorFlags extraFlavorFlags = 0;
    bool acceptsMoveOntoSelf = false;
    long command = 0;
    long doubleClickCommand = 0;
    long optionCommand = 0;
    long repeatCommand = 0;
    long dragValue = 0;
    long holdCommand = 0;
    short iconLabel = 0;

    bool IsToggled() const { return toggled; }
    uint8_t GetDrawnState() const { return drawnState; }

protected:
    void Broadcast(long message, long value);
    void SendCommand(long cmd);
    // The icon's rectangle in port coordinates.
    Rect IconPortRect();
    bool HitsIcon(Point portPoint);
    void InitDefaults();
    void InitAsButton(bool makeActive);
    void CentreIcon();
    void ReleaseIcons();

    CEIcon* itsIcon = nullptr;
    IconRef itsIconRef = nullptr;
    uint8_t drawnState = 255;
    short iconOffsetV = 0;
    short iconOffsetH = 0;
    short iconWidth = 32;
    short iconHeight = 32;
    bool toggled = false;
};
