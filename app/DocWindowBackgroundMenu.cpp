// The document window's background menu: a context click on the window background (or a press
// held there) pops up the patterns' menu with the current background marked; a pattern chosen
// becomes the background of every window, and the picture item asks for a picture file.
#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"

#include "database/Preferences.h"
#include "framework/Bartender.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "views/Alias.h"
#include "views/DialogLibrary.h"
#include "views/MouseTracking.h"

namespace {

constexpr short kBackgroundMenuID = 1600;
constexpr long cmdChoosePicture = 1034;
constexpr short kMenuFont = 1, kMenuSize = 10;

// The item of the picture command in the background menu, 0 when it lies in none.
short PictureItem(MenuRef menu)
{
    if (!gMenuBar || !menu)
        return 0;
    short menuID = 0, item = 0;
    MenuRef owner = nullptr;
    gMenuBar->ItemForCommand(cmdChoosePicture, &menuID, &owner, &item);
    return owner == menu && item > 0 ? item : 0;
}

} // namespace

short CDocWindow::CurrentBackgroundItem(MenuRef menu)
{
    if (!gPrefFile || !menu)
        return 0;
    if (gPrefFile->patternAlias)
        return PictureItem(menu);
    const short item = short(gPrefFile->settings.backgroundPattern + 1);
    return item >= 1 && item <= CountMenuItems(menu) ? item : 0;
}

void CDocWindow::ChooseBackgroundItem(MenuRef menu, short item)
{
    CEditApp* app = EditApp();
    if (!app || !menu || item <= 0 || item == CurrentBackgroundItem(menu))
        return;
    if (item == PictureItem(menu)) {
        FSSpec start {};
        const bool hasStart = app->BackgroundPicture(start);
        FSSpec file {};
        if (ChoosePictureFile(hasStart ? &start : nullptr, file))
            app->SetBackgroundPattern(0, &file);
        return;
    }
    app->SetBackgroundPattern(short(item - 1), nullptr);
}

void CDocWindow::HandleClickEvent(MouseInfo* info)
{
    const bool contextClick = info->button == 2 || (info->button == 1 && (info->modifiers & controlKey));
    if (!contextClick && (info->button != 1 || !WaitForMouseHold(false)))
        return;
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(kBackgroundMenuID) : nullptr;
    if (!menu)
        return;
    InitCursor();
    const short current = CurrentBackgroundItem(menu);
    for (short item = 1; item <= CountMenuItems(menu); ++item)
        SetItemMark(menu, item, item == current ? CharParameter(kMenuBulletMark) : CharParameter(noMark));
    SetMenuFont(menu, kMenuFont, kMenuSize);
    CalcMenuSize(menu);
    // The first item at the click, the menu centred on it.
    SetPreparedView();
    Point global = info->where;
    LocalToGlobal(&global);
    const long chosen = PopUpMenuSelect(menu, global.v, short(global.h - GetMenuWidth(menu) / 2), 1);
    if ((chosen >> 16) == kBackgroundMenuID)
        ChooseBackgroundItem(menu, short(chosen & 0xFFFF));
}
