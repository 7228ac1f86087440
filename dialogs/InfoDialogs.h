// The program's small static dialogs: the about box (DLOG 256), the updates page (DLOG 258), a
// page of our own text that checks nothing and opens no connection, and the page on the
// spelling services that text is sent to (DLOG 800).
#pragma once

#include "views/PDLOGDirector.h"
#include "views/PaneBorder.h"

enum : short { kAboutDialogID = 256, kUpdatesDialogID = 258, kWordInfoDialogID = 800 };
enum : short { kAboutIconItem = 4, kUpdatesPictureItem = 3 };
// The application's picture in the about box and the updates page.
enum : short { kApplicationPictureIcon = 2560 };

// A border around a picture: the frame grown by one pixel, a raised bevel in colour depths
// above 2, nothing otherwise.
class CPictureBorder : public CPaneBorder {
public:
    CPictureBorder()
        : CPaneBorder(kBorderBox)
    {
    }
    void CalcBorderRect(Rect& r) override;
    void DrawBorder(const Rect& r) override;
};

class CDlogAbout : public CPDLOGDirector {
public:
    void Init(CBureaucrat* supervisor);
};

class CDlogUpdates : public CPDLOGDirector {
public:
    void Init(CBureaucrat* supervisor);
};

class CDlogWordInfo : public CPDLOGDirector {
public:
    void Init(CBureaucrat* supervisor);
};

// Entry points for the application's commands: each dialog, run modally.
void ShowAboutBox();
void ShowUpdatesDialog();
void ShowWordInfoDialog();
