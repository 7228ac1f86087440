// Page formats and print settings: defaults, validation, geometry and the flattened form.
#include "platform/printing/printinternal.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qb::printing {

namespace {

// Number of PMBegin calls not yet matched by PMEnd; the printing system counts as open while it is
// above zero.
int gOpen = 0;
// The status most recently passed through Result, read by PMError.
OSStatus gLastError = noErr;

// Written at the start of flattened formats and compared on reading. Changing it, or the version,
// makes formats stored earlier read as foreign, and they then come back as defaults.
constexpr char kFlatMagic[4] = { 'K', 'V', 'P', 'F' };
constexpr uint16_t kFlatVersion = 1;
// Magic (4), version (2) and text length (4). PMFlattenPageFormat writes these fields and ReadFlat
// finds the text by this offset, so the two must change together.
constexpr size_t kFlatHeader = 10;
constexpr double kMaxPaper = 14400; // points (200 inches)

// Tells whether a setup can be used for layout: finite numbers, paper between 72 points and
// kMaxPaper on each side, no negative margin, and at least 36 points left between opposite
// margins. Letter, 612 points wide with side margins of 18, passes because 36 <= 576.
bool Plausible(GtkPageSetup* s)
{
    double w = gtk_page_setup_get_paper_width(s, GTK_UNIT_POINTS);
    double h = gtk_page_setup_get_paper_height(s, GTK_UNIT_POINTS);
    double t = gtk_page_setup_get_top_margin(s, GTK_UNIT_POINTS),
           b = gtk_page_setup_get_bottom_margin(s, GTK_UNIT_POINTS);
    double l = gtk_page_setup_get_left_margin(s, GTK_UNIT_POINTS),
           r = gtk_page_setup_get_right_margin(s, GTK_UNIT_POINTS);
    auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(w) || !finite(h) || !finite(t) || !finite(b) || !finite(l) || !finite(r))
        return false;
    return w >= 72 && h >= 72 && w <= kMaxPaper && h <= kMaxPaper && t >= 0 && b >= 0 && l >= 0 && r >= 0
        && l + r <= w - 36 && t + b <= h - 36;
}

// The scale is a percentage. The lower limit also keeps the divisions by scale in the geometry
// code away from zero.
bool PlausibleScale(double s) { return std::isfinite(s) && s >= 1 && s <= 1000; }

} // namespace

bool IsOpen() { return gOpen > 0; }

// Records a status on its way out, so callers write return Result(...). Success is recorded as
// well and replaces an earlier error.
OSStatus Result(OSStatus status)
{
    gLastError = status;
    return status;
}

// Returns a new reference that the caller must hand on or release. Letter with these margins
// leaves 576 by 720 points to print on.
GtkPageSetup* NewDefaultSetup()
{
    GtkPageSetup* s = gtk_page_setup_new();
    GtkPaperSize* letter = gtk_paper_size_new(GTK_PAPER_NAME_LETTER);
    gtk_page_setup_set_paper_size(s, letter);
    gtk_paper_size_free(letter);
    gtk_page_setup_set_orientation(s, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(s, 36, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(s, 36, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(s, 18, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(s, 18, GTK_UNIT_POINTS);
    return s;
}

void SetSetup(PMPageFormat format, GtkPageSetup* setup)
{
    // The new setup is referenced before the old one is released, so passing the setup the format
    // already holds does not destroy it. The caller keeps its own reference.
    g_object_ref(setup);
    if (format->setup)
        g_object_unref(format->setup);
    format->setup = setup;
}

Geometry GeometryOf(PMPageFormat format)
{
    Geometry g;
    // Without a setup the caller gets a default-constructed Geometry, not an error.
    if (!format || !format->setup)
        return g;
    // GTK keeps millimetres: round the points back to thousandths.
    GtkPageSetup* s = format->setup;
    // Three decimals are kept, so 611.99996 becomes 612.
    auto pt = [](double v) { return std::round(v * 1000) / 1000; };
    g.paperWidth = pt(gtk_page_setup_get_paper_width(s, GTK_UNIT_POINTS));
    g.paperHeight = pt(gtk_page_setup_get_paper_height(s, GTK_UNIT_POINTS));
    g.top = pt(gtk_page_setup_get_top_margin(s, GTK_UNIT_POINTS));
    g.bottom = pt(gtk_page_setup_get_bottom_margin(s, GTK_UNIT_POINTS));
    g.left = pt(gtk_page_setup_get_left_margin(s, GTK_UNIT_POINTS));
    g.right = pt(gtk_page_setup_get_right_margin(s, GTK_UNIT_POINTS));
    g.scale = format->scale;
    return g;
}

Rect PortBounds(const Geometry& g)
{
    // Drawing space grows as the scale shrinks: at 50 percent the factor is 2, and a page of 576
    // by 720 points gives a port 1152 wide and 1440 high.
    double f = 100.0 / g.scale;
    // The small addition keeps a value such as 719.9999999 from being cut to 719. Clamping comes
    // before the cast, so the result fits 16 bits and no side is empty.
    auto clamp = [](double v) { return int16_t(std::clamp(std::trunc(v + 1e-6), 1.0, 8000.0)); };
    return Rect { 0, 0, clamp(g.PageHeight() * f), clamp(g.PageWidth() * f) };
}

} // namespace qb::printing

using namespace qb::printing;

// ---- The printing system ----

OSStatus PMBegin()
{
    // Calls nest: the system stays open until each PMBegin has had its PMEnd.
    ++gOpen;
    return Result(noErr);
}

OSStatus PMEnd()
{
    // A PMEnd too many is refused, so the count cannot go below zero and spoil a later PMBegin.
    if (gOpen == 0)
        return Result(kPMOutOfScope);
    --gOpen;
    return Result(noErr);
}

// Does not pass through Result, so asking leaves the recorded status as it is.
OSStatus PMError() { return gLastError; }

// ---- Page formats ----

OSStatus PMNewPageFormat(PMPageFormat* pageFormat)
{
    if (!pageFormat)
        return Result(paramErr);
    *pageFormat = nullptr;
    // The output is already null at this point, so a caller that ignores the error does not keep
    // an old pointer.
    if (!IsOpen())
        return Result(kPMOutOfScope);
    auto* f = new OpaquePMPageFormat;
    // The reference from NewDefaultSetup passes to the format, and PMDisposePageFormat releases
    // it.
    f->setup = NewDefaultSetup();
    *pageFormat = f;
    return Result(noErr);
}

OSStatus PMDefaultPageFormat(PMPageFormat pageFormat)
{
    if (!pageFormat)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    GtkPageSetup* s = NewDefaultSetup();
    // SetSetup takes a reference of its own, so the local one is dropped right after.
    SetSetup(pageFormat, s);
    g_object_unref(s);
    pageFormat->scale = 100;
    return Result(noErr);
}

OSStatus PMValidatePageFormat(PMPageFormat pageFormat, Boolean* result)
{
    // Cleared first, so a caller sees false on every error. True means that something had to be
    // corrected, not that the format was valid.
    if (result)
        *result = false;
    if (!pageFormat || !pageFormat->setup)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    bool changed = false;
    // Setup and scale are judged separately: a bad setup is replaced as a whole while a good scale
    // survives, and the other way round.
    if (!Plausible(pageFormat->setup)) {
        GtkPageSetup* s = NewDefaultSetup();
        SetSetup(pageFormat, s);
        g_object_unref(s);
        changed = true;
    }
    if (!PlausibleScale(pageFormat->scale)) {
        pageFormat->scale = 100;
        changed = true;
    }
    if (result)
        *result = changed;
    return Result(noErr);
}

// Does not ask for an open printing system, so formats can still be freed after the last PMEnd.
OSStatus PMDisposePageFormat(PMPageFormat pageFormat)
{
    if (!pageFormat)
        return Result(kPMInvalidPageFormat);
    if (pageFormat->setup)
        g_object_unref(pageFormat->setup);
    delete pageFormat;
    return Result(noErr);
}

// Stores the format as a short binary header followed by GTK key file text. The new handle belongs
// to the caller, and the format itself is not changed.
OSStatus PMFlattenPageFormat(PMPageFormat pageFormat, Handle* flatFormat)
{
    if (!flatFormat)
        return Result(paramErr);
    *flatFormat = nullptr;
    if (!pageFormat || !pageFormat->setup)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    GKeyFile* kf = g_key_file_new();
    gtk_page_setup_to_key_file(pageFormat->setup, kf, nullptr);
    GtkPrintSettings* ps = gtk_print_settings_new();
    // The GTK page setup has no scale, so it travels as a print setting in the same key file,
    // where ReadFlat looks for it.
    gtk_print_settings_set_scale(ps, pageFormat->scale);
    gtk_print_settings_to_key_file(ps, kf, nullptr);
    g_object_unref(ps);
    gsize length = 0;
    gchar* text = g_key_file_to_data(kf, &length, nullptr);
    g_key_file_free(kf);
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.bytes(kFlatMagic, 4);
    w.u16(kFlatVersion);
    // The text length is stored because the text has no end mark of its own.
    w.u32(uint32_t(length));
    w.bytes(text, length);
    g_free(text);
    Handle h = NewHandle(Size(bytes.size()));
    if (!h)
        return Result(memFullErr);
    std::memcpy(*h, bytes.data(), bytes.size());
    *flatFormat = h;
    return Result(noErr);
}

namespace {

// The page setup and scale of a flattened format; false for anything but ours, well formed.
bool ReadFlat(Handle flat, GtkPageSetup*& setup, double& scale)
{
    if (!flat || !*flat)
        return false;
    size_t size = size_t(GetHandleSize(flat));
    qb::ByteReader r(*flat, size);
    const uint8_t* magic = r.view(4);
    uint16_t version = r.u16();
    uint32_t length = r.u32();
    // The magic bytes are compared only after ok() has confirmed that the header was there. The
    // length test keeps the copy below inside the handle; extra bytes after the text are accepted.
    if (!r.ok() || std::memcmp(magic, kFlatMagic, 4) != 0 || version != kFlatVersion
        || length > r.remaining())
        return false;
    std::string text(reinterpret_cast<const char*>(*flat) + kFlatHeader, length);
    GKeyFile* kf = g_key_file_new();
    bool ok = g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
    if (ok)
        setup = gtk_page_setup_new_from_key_file(kf, nullptr, nullptr);
    // If the text did not parse, `setup` still has the caller's value, so callers must pass it in
    // as null.
    ok = ok && setup;
    // Stays at 100 when the text has no print settings or no scale among them.
    scale = 100;
    if (ok) {
        if (GtkPrintSettings* ps = gtk_print_settings_new_from_key_file(kf, nullptr, nullptr)) {
            if (gtk_print_settings_has_key(ps, GTK_PRINT_SETTINGS_SCALE))
                scale = gtk_print_settings_get_scale(ps);
            g_object_unref(ps);
        }
    }
    g_key_file_free(kf);
    // Well-formed text can still carry unusable numbers, so the limits of PMValidatePageFormat
    // apply here too.
    if (ok && (!Plausible(setup) || !PlausibleScale(scale)))
        ok = false;
    // On failure the setup is released and cleared, so the caller owns a reference exactly when
    // the result is true.
    if (!ok && setup) {
        g_object_unref(setup);
        setup = nullptr;
    }
    return ok;
}

} // namespace

OSStatus PMUnflattenPageFormat(Handle flatFormat, PMPageFormat* pageFormat)
{
    if (!pageFormat)
        return Result(paramErr);
    *pageFormat = nullptr;
    if (!flatFormat)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    auto* f = new OpaquePMPageFormat;
    GtkPageSetup* setup = nullptr;
    double scale = 100;
    // On success the setup's reference moves into the format. Data that is not recognised gives a
    // default format and still noErr, so the status does not tell the two cases apart.
    if (ReadFlat(flatFormat, setup, scale)) {
        f->setup = setup;
        f->scale = scale;
    } else {
        f->setup = NewDefaultSetup(); // a format from elsewhere
    }
    *pageFormat = f;
    return Result(noErr);
}

OSStatus PMConvertOldPrintRecord(
    Handle printRecordHandle, PMPrintSettings* printSettings, PMPageFormat* pageFormat)
{
    if (!printRecordHandle || !printSettings || !pageFormat)
        return Result(paramErr);
    *printSettings = nullptr;
    *pageFormat = nullptr;
    if (OSStatus err = PMNewPageFormat(pageFormat))
        return err;
    // The caller gets both objects or neither: if the settings cannot be made, the format created
    // just before is disposed again.
    if (OSStatus err = PMNewPrintSettings(printSettings)) {
        PMDisposePageFormat(*pageFormat);
        *pageFormat = nullptr;
        // PMDisposePageFormat has just recorded noErr, so the real error is recorded once more for
        // PMError.
        return Result(err);
    }
    return Result(noErr);
}

// ---- Geometry ----

OSStatus PMGetAdjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect)
{
    if (!pageFormat || !paperRect)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    Geometry g = GeometryOf(pageFormat);
    // The origin is the corner of the printable area, so the paper starts at negative coordinates.
    // A default Letter format at 100 percent gives top -36, left -18, bottom 756 and right 594; at
    // 50 percent all four double.
    double f = 100.0 / g.scale;
    *paperRect = PMRect { -g.top * f, -g.left * f, (g.paperHeight - g.top) * f, (g.paperWidth - g.left) * f };
    return Result(noErr);
}

OSStatus PMGetAdjustedPageRect(PMPageFormat pageFormat, PMRect* pageRect)
{
    if (!pageFormat || !pageRect)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    // Uses the same origin as the paper rectangle, and keeps fractions where PortBounds cuts to
    // whole units.
    Geometry g = GeometryOf(pageFormat);
    double f = 100.0 / g.scale;
    *pageRect = PMRect { 0, 0, g.PageHeight() * f, g.PageWidth() * f };
    return Result(noErr);
}

OSStatus PMGetResolution(PMPageFormat pageFormat, PMResolution* res)
{
    if (!pageFormat || !res)
        return Result(paramErr);
    // The answer is 72 by 72 for any format and scale: one unit is one point before scaling.
    if (!IsOpen())
        return Result(kPMOutOfScope);
    *res = PMResolution { 72, 72 };
    return Result(noErr);
}

OSStatus PMGetScale(PMPageFormat pageFormat, double* scale)
{
    if (!pageFormat || !scale)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    *scale = pageFormat->scale;
    return Result(noErr);
}

OSStatus PMSetScale(PMPageFormat pageFormat, double scale)
{
    if (!pageFormat)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    // A value out of range is refused and the old scale stays, whereas PMValidatePageFormat resets
    // a bad one to 100.
    if (!PlausibleScale(scale))
        return Result(kPMValueOutOfRange);
    pageFormat->scale = scale;
    return Result(noErr);
}

// ---- Print settings ----

OSStatus PMNewPrintSettings(PMPrintSettings* printSettings)
{
    if (!printSettings)
        return Result(paramErr);
    *printSettings = nullptr;
    if (!IsOpen())
        return Result(kPMOutOfScope);
    auto* s = new OpaquePMPrintSettings;
    s->settings = gtk_print_settings_new();
    *printSettings = s;
    return Result(noErr);
}

OSStatus PMDefaultPrintSettings(PMPrintSettings printSettings)
{
    if (!printSettings)
        return Result(kPMInvalidPrintSettings);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    // The settings object is replaced, not edited, so any other option stored in it is gone as
    // well.
    if (printSettings->settings)
        g_object_unref(printSettings->settings);
    printSettings->settings = gtk_print_settings_new();
    printSettings->first = 1;
    printSettings->last = kPMPrintAllPages;
    printSettings->copies = 1;
    return Result(noErr);
}

OSStatus PMValidatePrintSettings(PMPrintSettings printSettings, Boolean* result)
{
    if (result)
        *result = false;
    if (!printSettings || !printSettings->settings)
        return Result(kPMInvalidPrintSettings);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    bool changed = false;
    // The first page is put right before the last, because the last is measured against it.
    if (printSettings->first == 0) {
        printSettings->first = 1;
        changed = true;
    }
    // kPMPrintAllPages is a mark and not a page number, so it is exempt. A range of 5 to 3 becomes
    // 5 to 5.
    if (printSettings->last != kPMPrintAllPages && printSettings->last < printSettings->first) {
        printSettings->last = printSettings->first;
        changed = true;
    }
    // An excessive count falls back to 1 and not to the limit of 999.
    if (printSettings->copies == 0 || printSettings->copies > 999) {
        printSettings->copies = 1;
        changed = true;
    }
    if (result)
        *result = changed;
    return Result(noErr);
}

OSStatus PMDisposePrintSettings(PMPrintSettings printSettings)
{
    if (!printSettings)
        return Result(kPMInvalidPrintSettings);
    if (printSettings->settings)
        g_object_unref(printSettings->settings);
    delete printSettings;
    return Result(noErr);
}

namespace {

// Common body of the getters. The member pointer picks the field, so the argument and open checks
// stand in one place.
OSStatus Get(PMPrintSettings s, UInt32* out, UInt32 OpaquePMPrintSettings::*field)
{
    if (!s || !out)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    *out = s->*field;
    return Result(noErr);
}

// Common body of the setters. It does not check the value's range, so each setter must do that
// before calling it.
OSStatus Set(PMPrintSettings s, UInt32 value, UInt32 OpaquePMPrintSettings::*field)
{
    if (!s)
        return Result(paramErr);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    s->*field = value;
    return Result(noErr);
}

} // namespace

OSStatus PMGetFirstPage(PMPrintSettings s, UInt32* first)
{
    return Get(s, first, &OpaquePMPrintSettings::first);
}
OSStatus PMGetLastPage(PMPrintSettings s, UInt32* last) { return Get(s, last, &OpaquePMPrintSettings::last); }
OSStatus PMGetCopies(PMPrintSettings s, UInt32* copies)
{
    return Get(s, copies, &OpaquePMPrintSettings::copies);
}

// The unnamed Boolean is accepted but has no effect. The page is not compared with the last one
// here; PMValidatePrintSettings does that.
OSStatus PMSetFirstPage(PMPrintSettings s, UInt32 first, Boolean)
{
    // Page numbers start at 1. The value is tested before the settings pointer, so a zero page
    // gives kPMValueOutOfRange even when the settings are null.
    if (first == 0)
        return Result(kPMValueOutOfRange);
    return Set(s, first, &OpaquePMPrintSettings::first);
}

OSStatus PMSetLastPage(PMPrintSettings s, UInt32 last, Boolean)
{
    if (last == 0)
        return Result(kPMValueOutOfRange);
    return Set(s, last, &OpaquePMPrintSettings::last);
}

OSStatus PMSetCopies(PMPrintSettings s, UInt32 copies, Boolean)
{
    // The same range as in PMValidatePrintSettings; keep the two in step, or a count accepted here
    // would be reset there.
    if (copies == 0 || copies > 999)
        return Result(kPMValueOutOfRange);
    return Set(s, copies, &OpaquePMPrintSettings::copies);
}

// ---- Dialogs ----

OSStatus PMPageSetupDialog(PMPageFormat pageFormat, Boolean* accepted)
{
    if (accepted)
        *accepted = false;
    if (!pageFormat || !pageFormat->setup)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    // Starts as false, so a dialog that fails without setting it counts as not accepted.
    bool ok = false;
    OSStatus err = RunPageSetupDialog(pageFormat, ok);
    if (accepted)
        *accepted = ok;
    return Result(err);
}

OSStatus PMPrintDialog(PMPrintSettings printSettings, PMPageFormat constPageFormat, Boolean* accepted)
{
    if (accepted)
        *accepted = false;
    // Each object must exist and hold its GTK part before the dialog runs; the settings are tested
    // first, so their error wins when both are bad.
    if (!printSettings || !printSettings->settings)
        return Result(kPMInvalidPrintSettings);
    if (!constPageFormat || !constPageFormat->setup)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    bool ok = false;
    OSStatus err = RunPrintDialog(printSettings, constPageFormat, ok);
    if (accepted)
        *accepted = ok;
    // The dialog's own status is passed on and recorded, separately from whether the user
    // accepted.
    return Result(err);
}
