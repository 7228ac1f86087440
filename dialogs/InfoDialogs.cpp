/*
 * Runs three modal information dialogs. Each Show function goes through RunModally, which creates
 * the dialog, calls its Init, runs it and deletes it whether or not something throws. An Init
 * loads the dialog resource first, because the item lookups that follow need its views; it then
 * styles text by item number, and two of the dialogs also place the application's picture.
 */
#include "dialogs/InfoDialogs.h"

#include "dialogs/DialogItemText.h"
#include "framework/Application.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/IconButton.h"
#include "views/PDialogText.h"
#include "views/Pane.h"

namespace {

constexpr long kOK = 100;
constexpr short kApplicationFont = 1;

// The application's picture inside a placeholder item, filling it.
void PlacePicture(CDirector* director, long itemID)
{
    auto* place = dynamic_cast<CPane*>(director->FindViewByID(itemID));
    // A missing item, or one that is not a pane, leaves the dialog without its picture.
    if (!place)
        return;
    auto* icon = new CIButton;
    try {
        icon->InitWithIcon(place, director, 1, 1, sizFIXEDLEFT, sizFIXEDTOP, kApplicationPictureIcon, false);
    } catch (...) {
        // A button whose initialisation failed is freed before the error is passed on.
        delete icon;
        throw;
    }
    icon->SetWantsClicks(false);
}

template <class Dialog> void RunModally()
{
    auto* dialog = new Dialog;
    try {
        dialog->Init(gApplication);
        dialog->RunModalDefault(kOK);
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
}

} // namespace

// Negative insets enlarge: a frame of 10..50 becomes 9..51.
void CPictureBorder::CalcBorderRect(Rect& r) { InsetRect(&r, -1, -1); }

void CPictureBorder::DrawBorder(const Rect& r)
{
    if (GetMaxDepthForRect(r) > 2)
        DrawBevelRect(r, true);
}

void CDlogAbout::Init(CBureaucrat* supervisor)
{
    InitFromResource(kAboutDialogID, supervisor, nullptr);
    PlacePicture(this, kAboutIconItem);
    if (CPDialogText* title = DialogTextItem(this, 8)) {
        // The font and size are set while the whole title is selected; the selection is then
        // collapsed to the start so that the title is not left highlighted.
        title->SelectAll(false);
        title->SetFontByName(reinterpret_cast<const unsigned char*>("\x05Times"));
        title->SetFontSize(30);
        title->SetSelection(0, 0, false);
    }
    for (long item : { 6, 7, 9 })
        CentreTextItem(this, item);
    StyleTextItem(this, 10, kApplicationFont, 10, normal);
}

void CDlogUpdates::Init(CBureaucrat* supervisor)
{
    InitFromResource(kUpdatesDialogID, supervisor, nullptr);
    PlacePicture(this, kUpdatesPictureItem);
    if (auto* picture = dynamic_cast<CPane*>(FindViewByID(kUpdatesPictureItem)))
        picture->SetBorder(new CPictureBorder);
    for (long item = 4; item <= 9; ++item)
        StyleTextItem(this, item, kApplicationFont, 10, item == 5 || item == 7 ? bold : normal);
}

void CDlogWordInfo::Init(CBureaucrat* supervisor)
{
    InitFromResource(kWordInfoDialogID, supervisor, nullptr);
    for (long item = 3; item <= 6; ++item)
        StyleTextItem(this, item, kApplicationFont, 10, item == 4 ? bold : normal);
}

void ShowAboutBox() { RunModally<CDlogAbout>(); }
void ShowUpdatesDialog() { RunModally<CDlogUpdates>(); }
void ShowWordInfoDialog() { RunModally<CDlogWordInfo>(); }
