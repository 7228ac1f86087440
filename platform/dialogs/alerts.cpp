// Alert parameters and the classic alerts made from "ALRT" resources.
#include "platform/dialogs/dialog_internal.h"

#include "platform/backend/backend.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace qb::dialogs {

namespace {

// Runs the classic alerts: an "ALRT" resource and its "DITL" become a dialog that is shown, run
// modally and disposed before the item hit is returned. The public alerts differ only in the icon
// number they hand to the shared runner. The last alert ID and its stage persist between calls, so
// repeating an alert can change its beeps, its default button or whether a box appears. The
// parameter texts that replace ^0 to ^3 are kept here too.
std::string gParams[4];
SInt16 gLastAlertID = 0;
SInt16 gStage = 0; // 0-based stage of the last alert

std::string FromPascal(ConstStr255Param p)
{
    return p ? std::string(reinterpret_cast<const char*>(p) + 1, p[0]) : std::string();
}

void ToPascal(const std::string& s, StringPtr out)
{
    if (!out)
        return;
    size_t n = s.size() > 255 ? 255 : s.size();
    out[0] = uint8_t(n);
    std::memcpy(out + 1, s.data(), n);
}

// Centred horizontally on the main screen's work area, one third down.
Rect PlaceOnMainScreen(const Rect& r)
{
    Rect work;
    GetAvailableWindowPositioningBounds(nullptr, &work);
    short w = short(r.right - r.left), h = short(r.bottom - r.top);
    short left = short(work.left + (work.right - work.left - w) / 2);
    // A 168-pixel-high alert in a work area 768 high has 600 to spare and starts 200 below its
    // top.
    short top = short(work.top + (work.bottom - work.top - h) / 3);
    return Rect { top, left, short(top + h), short(left + w) };
}

DialogItemIndex RunAlert(SInt16 alertID, ModalFilterUPP filter, SInt16 icon)
{
    Handle a = GetResource(FourCC("ALRT"), alertID);
    if (!a || !*a)
        return -1;
    auto t = ParseALRT(reinterpret_cast<const uint8_t*>(*a), size_t(GetHandleSize(a)));
    if (!t)
        return -1;
    // From a fresh start, four calls in a row with one ID use stages 0, 1, 2, 3, and later ones
    // stay at 3; a different ID starts again at 0.
    gStage = alertID == gLastAlertID ? SInt16(gStage < 3 ? gStage + 1 : 3) : 0;
    gLastAlertID = alertID;
    // Each stage has four bits, the first stage lowest: bits 0-1 count beeps, bit 2 shows the box,
    // bit 3 makes item 2 the default. With stages 0x5D54, stage 2 gives 0xD: one beep, a box, and
    // item 2 as default.
    int nibble = (t->stages >> (4 * gStage)) & 0xF;
    for (int i = 0; i < (nibble & 3); ++i)
        qb::backend::Current().Beep();
    if (!(nibble & 4))
        return -1;
    Handle ditl = GetResource(FourCC("DITL"), t->itemsID);
    if (!ditl || !*ditl)
        return -1;
    // Copied so that the dialog works on its own item list and not on the shared resource.
    Handle items = ditl;
    if (HandToHand(&items) != noErr)
        return -1;
    auto list = ParseDITL(reinterpret_cast<const uint8_t*>(*items), size_t(GetHandleSize(items)));
    if (!list) {
        DisposeHandle(items);
        return -1;
    }
    Rect bounds = t->position ? PlaceOnMainScreen(t->bounds) : t->bounds;
    DialogRef d
        = MakeDialog(nullptr, bounds, "", false, dBoxProc, kFirstWindowOfClass, false, 0, items, *list);
    if (!d)
        return -1;
    if (Handle ctab = GetResource(FourCC("actb"), alertID); ctab && *ctab)
        if (auto c
            = ColorTableEntry(reinterpret_cast<const uint8_t*>(*ctab), size_t(GetHandleSize(ctab)), 0)) {
            D(d).content = *c;
            SetWindowContentColor(d, &*c);
        }
    D(d).alertIcon = icon;
    D(d).iconRect = Rect { 10, 20, 42, 52 };
    DialogItemIndex def = (nibble & 8) ? 2 : 1;
    SetDialogDefaultItem(d, def);
    DialogItemIndex other = def == 1 ? 2 : 1;
    // Cancel goes to the other of the first two items only if it is a push button; an alert with a
    // single button gets none.
    if (Item* it = ItemAt(d, other); it && it->kind() == ctrlItem + btnCtrl)
        SetDialogCancelItem(d, other);
    ShowWindow(d);
    DialogItemIndex hit = RunModal(d, filter, ModalKind::Alert);
    DisposeDialog(d);
    return hit;
}

} // namespace

std::string ExpandParams(const std::string& text)
{
    std::string out;
    // Inserted text is not searched again for ^0 to ^3, and the result is cut to 255 bytes, the
    // most a Pascal string holds.
    for (size_t i = 0; i < text.size() && out.size() < 255; ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += gParams[text[i + 1] - '0'];
            ++i;
        } else {
            out += text[i];
        }
    }
    if (out.size() > 255)
        out.resize(255);
    return out;
}

} // namespace qb::dialogs

using namespace qb::dialogs;

void ParamText(
    ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2, ConstStr255Param param3)
{
    ConstStr255Param p[4] = { param0, param1, param2, param3 };
    // A null parameter keeps its earlier text; an empty string clears it.
    for (int i = 0; i < 4; ++i)
        if (p[i])
            gParams[i] = FromPascal(p[i]);
}

void GetParamText(StringPtr param0, StringPtr param1, StringPtr param2, StringPtr param3)
{
    StringPtr p[4] = { param0, param1, param2, param3 };
    for (int i = 0; i < 4; ++i)
        ToPascal(gParams[i], p[i]);
}

DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP modalFilter)
{
    return RunAlert(alertID, modalFilter, -1);
}

DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter)
{
    return RunAlert(alertID, modalFilter, kStopIcon);
}

DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP modalFilter)
{
    return RunAlert(alertID, modalFilter, kNoteIcon);
}

DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP modalFilter)
{
    return RunAlert(alertID, modalFilter, kCautionIcon);
}

void ResetAlertStage()
{
    gLastAlertID = 0;
    gStage = 0;
}

SInt16 GetAlertStage() { return gStage; }
