// A popup menu button of dialogs: shows the current item's text (or a custom title), pops its
// menu up on a press and sends a command for the choice. It can show the application's font
// menu, where a choice is a family and style.
#pragma once

#include "platform/menus/menus.h"
#include "views/Pane.h"
#include "views/PaneBorder.h"

// What the popup does with its menu when it goes.
enum : uint8_t {
    kPopupMenuOfBar = 1, // the menu-bar manager's: nothing
    kPopupReleaseResource = 2,
    kPopupDisposeMenu = 4,
    kPopupDisposeHandle = 8,
    kPopupDeleteFromList = 16,
};

class CPPopupPaneBorder : public CPaneBorder {
public:
    CPPopupPaneBorder();
    void DrawBorder(const Rect& r) override;
};

class CPPopupPane : public CPane {
public:
    CPPopupPane() = default;
    ~CPPopupPane() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);

    void UseFontMenu();
    void UseAppMenu(short menuID);
    void UseResourceMenu(short menuID);
    short FitToMenuWidth();
    void SelectItem(short item);
    void SelectFont(short family, short style);
    void SetCustomTitle(ConstStr255Param title, bool use, short style);
    short ItemForCommand(long command);
    void GetItemText(short item, Str255 text);
    // The item's colour entry, or null (the item is then black).
    MCEntryPtr GetItemColor(short item, RGBColor& colour);
    void SetItemColor(short item, const RGBColor& colour);
    void Redraw();

    void MakeActive() override;
    void MakeInactive() override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;
    void DrawIfVisible(const Rect* area) override;

    void SetCommand(long command) { itsCommand = int32_t(command); }
    void SetAltCommand(long command) { itsAltCommand = int32_t(command); }
    void SetMarkChar(uint8_t mark) { itsMarkChar = mark; }
    void SetShowMarks(bool show) { itsShowMarks = show; }
    void SetDrawFont(short font, short size)
    {
        itsDrawFont = font;
        itsDrawSize = size;
    }
    short GetCurrentItem() const { return itsCurrentItem; }
    long GetSelection() const { return itsSelection; }
    short GetMenuID() const { return itsMenuID; }
    MenuRef GetMenu() const { return itsMenu; }
    uint8_t GetMarkChar() const { return itsMarkChar; }
    uint8_t GetOwnership() const { return itsOwnership; }
    bool InFontMode() const { return itsFontMode; }
    short GetFontFamily() const { return itsFontFamily; }
    short GetFontStyle() const { return itsFontStyle; }
    const unsigned char* GetCustomTitle() const { return itsCustomTitle; }
    bool UsesCustomTitle() const { return itsUseCustomTitle; }

protected:
    void ShowFamilyName(short family);

    uint8_t itsOwnership = 0;
    bool itsShowMarks = true;
    short itsCurrentItem = 1;
    int32_t itsSelection = 0;
    short itsMenuID = 0;
    MenuRef itsMenu = nullptr;
    uint8_t itsMarkChar = 18;
    bool itsFontMode = false;
    short itsFontFamily = 0;
    short itsFontStyle = 0;
    int32_t itsCommand = 0;
    int32_t itsAltCommand = 0;
    Str255 itsCustomTitle = { 0 };
    uint8_t itsCustomStyle = 0;
    bool itsUseCustomTitle = false;
    short itsDrawFont = -1;
    short itsDrawSize = -1;
    Handle itsMenuResource = nullptr; // the "MENU" resource of UseResourceMenu
};
