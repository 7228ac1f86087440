/*
 * Turns error codes into alerts, and still tells the user something when memory or the resource
 * file has run out. ShowErrorAlert looks for a text, falls back to a default one, and shows it
 * with the error number. If the alert's own resources are absent it ends the process, first
 * showing a dialog built in memory when an error reporter exists. Failed assertions get a separate
 * alert whose answer decides between quitting, abandoning the operation and carrying on.
 */
#include "framework/ErrorReport.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "framework/Utilities.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

CError* gErrorReporter = nullptr;

namespace {

constexpr short kFrameworkStrings = 131;
constexpr short kDefaultMessage = 301;
constexpr short kAlertWhileRunning = 251;
constexpr short kAlertOutsideLoop = 252;
constexpr short kReporterAlert = 128;
constexpr Size kEmergencyNeed = 3000;

void SetPString(Str255 out, const char* text)
{
    size_t n = std::min<size_t>(std::strlen(text), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, n);
}

// A length-prefixed string at the start of a resource, never read past its end.
void CopyPStringResource(Handle h, Str255 out)
{
    out[0] = 0;
    Size size = GetHandleSize(h);
    if (!*h || size < 1)
        return;
    qb::ByteReader r(*h, size_t(size));
    // The length byte is not taken at its word: a length of 40 in a resource of 11 bytes gives 10
    // characters.
    size_t n = std::min<size_t>(r.u8(), size_t(size - 1));
    out[0] = uint8_t(n);
    std::memcpy(out + 1, *h + 1, n);
}

} // namespace

// The low half of message is a string index and the high half picks the list. Message 4 is string
// 4 of list 131, while 131075, which is 2 * 65536 + 3, is string 3 of list 1026. An index of zero
// or below skips the lists, and an empty result falls back to the "Estr" resource numbered by the
// error. The text may still be empty at the end.
void GetErrorMessage(OSErr error, long message, Str255 text)
{
    text[0] = 0;
    int16_t index = int16_t(message & 0xFFFF);
    if (index > 0) {
        short list = message < 65536 ? kFrameworkStrings : short((message >> 16) + 1024);
        GetIndString(text, list, index);
    }
    if (text[0] == 0) {
        Handle h = GetResourceCanFail(FourCC("Estr"), error);
        if (h) {
            CopyPStringResource(h, text);
            ReleaseResource(h);
        }
    }
}

void ShowErrorAlert(OSErr error, long message)
{
    // This code marks an operation given up on purpose, as by the abandon choice in
    // ShowAssertionAlert, so the user sees no second alert.
    if (error == kSilentErr)
        return;
    long total = 0, contiguous = 0;
    PurgeSpace(&total, &contiguous);
    if (gApplication && total < kEmergencyNeed)
        DisposeHandleAndClear(&gApplication->EmergencyBlock()); // so that the alert can be drawn

    CanFailScope canFail;
    Str255 text;
    GetErrorMessage(error, message, text);
    if (text[0] == 0) {
        if (StringHandle s = GetString(kDefaultMessage))
            CopyPStringResource(reinterpret_cast<Handle>(s), text);
    }
    Str255 number;
    NumToString(error, number);
    Str255 empty = { 0 };
    fw::SetAlertParams(text, number, empty, empty);

    short alertID = gApplication && gApplication->GetRunPhase() == kRunPhaseRunning ? kAlertWhileRunning
                                                                                    : kAlertOutsideLoop;
    // An alert needs both its template and its item list, so either one missing rules it out.
    if (!GetResourceCanFail(FourCC("ALRT"), alertID) || !GetResourceCanFail(FourCC("DITL"), alertID)) {
        if (gErrorReporter)
            ShowMissingResourcesAndQuit();
        EndProcess();
    }
    CentreResourceRect(FourCC("ALRT"), alertID);
    fw::SetArrowCursor();
    fw::ClassicAlert(0, alertID);
}

void CError::PostAlert(short strListID, short index)
{
    Str255 text, empty = { 0 };
    GetIndString(text, strListID, index);
    fw::SetAlertParams(text, empty, empty, empty);
    CentreResourceRect(FourCC("ALRT"), kReporterAlert);
    fw::SetArrowCursor();
    fw::ClassicAlert(3, kReporterAlert);
}

void ShowAssertionAlert(const char* condition, const char* file, int line)
{
    Str255 p0, p1, p2, empty = { 0 };
    SetPString(p0, condition ? condition : "");
    SetPString(p1, file ? file : "");
    NumToString(line, p2);
    fw::SetAlertParams(p0, p1, p2, empty);
    short hit = fw::StandardAlertFromLists(0, 6, 7, 5, 3, 4, 1, 0);
    switch (hit) {
    case 1: // quit
        if (gApplication) {
            gApplication->RequestQuit();
            gApplication->CleanUpBeforeExit();
        }
        // There is no break here: the case relies on EndProcess not returning.
        EndProcess();
    case 2: // abandon the operation in progress
        RaiseException(kSilentErr, 0);
    default: // continue as if the check had passed
        break;
    }
}

// Since resources cannot be relied on here, the dialog's item list is assembled byte by byte in
// memory.
void ShowMissingResourcesAndQuit()
{
    // "Some resources were not found.  Is there a resource file named '...' in your project
    // folder? " with its line breaks where the double space and two single spaces were.
    const char* text = "Some resources were not found.\rIs there a resource file named\r'Quillbox.rsrc' in "
                       "your project\rfolder? ";
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.s16(0); // item count - 1
    w.u32(0); // placeholder
    w.s16(20); // top, left, bottom, right
    w.s16(20);
    w.s16(115);
    w.s16(255);
    w.u8(136); // static text, disabled
    size_t n = std::strlen(text);
    // The length takes a single byte, so the text must stay within 255 characters.
    w.u8(uint8_t(n));
    w.bytes(text, n);
    w.padTo(2);

    Handle items = nullptr;
    {
        CanFailScope canFail;
        items = NewHandle(Size(bytes.size()));
    }
    // Without memory for even this small block, a beep is all the user gets before the process
    // ends.
    if (!items) {
        fw::Beep(1);
    } else {
        std::memcpy(*items, bytes.data(), bytes.size());
        BitMap screen;
        GetQDGlobalsScreenBits(&screen);
        const short width = 255, height = 115;
        // Centred across and a third of the way down: a 1440 by 900 screen gives left 592 and top
        // 261.
        short left = short((screen.bounds.right - width) / 2);
        short top = short((screen.bounds.bottom - height) / 3);
        // Low screens would push the box under the menu bar: at height 200 the top is 28, which a
        // bar of 22 raises to 29.
        if (top < GetMBarHeight() + 7)
            top = short(GetMBarHeight() + 7);
        fw::Beep(1);
        fw::RunBareDialog(items, Rect { top, left, short(top + height), short(left + width) });
    }
    if (gApplication)
        gApplication->CleanUpBeforeExit();
    EndProcess();
}
