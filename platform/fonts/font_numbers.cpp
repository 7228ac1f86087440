// The Font Manager's name <-> number calls over the font table.
#include "platform/fonts/font_strike.h"
#include "platform/fonts/font_table.h"
#include "platform/fonts/fonts.h"

#include <cstring>

namespace {

using qb::fonts::FontTable;

SInt16 gSysFontFam = systemFont;
// GetStrike uses this for the system font when asked for size 0 or less, so it must stay positive;
// LMSetSysFontSize keeps it so.
SInt16 gSysFontSize = 12;
SInt32 gLastSpExtra = -1;

std::string FromPascal(ConstStr255Param s)
{
    return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "";
}

void ToPascal(const std::string& s, Str255 out)
{
    // The length byte can hold no more than 255, so a longer name is cut. A 300-byte name gives n
    // = 255, which with the length byte fills the 256 bytes of a Str255.
    size_t n = std::min<size_t>(s.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, s.data(), n);
}

} // namespace

void GetFNum(ConstStr255Param name, SInt16* familyID)
{
    // An unknown name gives 0, which is also the system font's number. Callers that must tell the
    // two apart use FMGetFontFamilyFromName.
    if (familyID)
        *familyID = FontTable::Get().NumberForName(FromPascal(name));
}

void GetFontName(SInt16 familyID, Str255 name)
{
    if (!name)
        return;
    // An unknown number writes a zero length byte, so the caller's buffer never keeps stale text.
    const FontTable::Entry* e = FontTable::Get().Find(familyID);
    ToPascal(e ? e->name : std::string(), name);
}

// This asks only whether the number has an entry. An entry kept for a family that is no longer
// installed still counts, and the size plays no part.
Boolean RealFont(SInt16 fontNum, SInt16) { return FontTable::Get().Find(fontNum) != nullptr; }

SInt16 GetAppFont() { return applFont; }
SInt16 GetSysFont() { return gSysFontFam; }
SInt16 GetDefFontSize() { return 12; }

FMFontFamily FMGetFontFamilyFromName(ConstStr255Param name)
{
    std::string n = FromPascal(name);
    // This lookup can change the table: an installed family met for the first time is given a
    // number and the table file is rewritten.
    SInt16 number = FontTable::Get().NumberForName(n);
    if (number == systemFont && n.empty())
        return kInvalidFontFamily;
    if (number == systemFont) {
        // 0 is an answer only for the system font's own names.
        const FontTable::Entry* sys = FontTable::Get().Find(systemFont);
        std::string folded = qb::fonts::FoldName(n);
        if (sys && folded != qb::fonts::FoldName(sys->name) && folded != "chicago" && folded != "system font")
            return kInvalidFontFamily;
    }
    return number;
}

OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name)
{
    const FontTable::Entry* e = FontTable::Get().Find(family);
    if (!e)
        return kFMInvalidFontFamilyErr;
    if (name)
        ToPascal(e->name, name);
    return noErr;
}

OSStatus FMGetFontFamilyTextEncoding(FMFontFamily family, TextEncoding* encoding)
{
    const FontTable::Entry* e = FontTable::Get().Find(family);
    if (!e)
        return kFMInvalidFontFamilyErr;
    if (encoding)
        *encoding = e->encoding;
    return noErr;
}

SInt16 LMGetSysFontFam() { return gSysFontFam; }
// Only this global changes. The font table still resolves number 0 through its own system entry,
// which SetSystemFamily sets.
void LMSetSysFontFam(SInt16 family) { gSysFontFam = family; }
SInt16 LMGetSysFontSize() { return gSysFontSize; }
void LMSetSysFontSize(SInt16 size) { gSysFontSize = size > 0 ? size : 12; }
void LMSetLastSPExtra(SInt32 value)
{
    // Widths are never cached against the extras, so there is nothing to invalidate.
    gLastSpExtra = value;
}

namespace qb::fonts {

std::vector<FamilyEntry> InstalledFamilies()
{
    std::vector<FamilyEntry> out;
    for (const FontTable::Entry& e : FontTable::Get().Installed())
        out.push_back(FamilyEntry { e.number, e.name, e.renderFamily });
    return out;
}

std::string RenderFamily(SInt16 family) { return FontTable::Get().Resolve(family).renderFamily; }
void SetSystemFamily(const std::string& family) { FontTable::Get().SetSystemFamily(family); }
void SetApplicationFamily(const std::string& family) { FontTable::Get().SetApplicationFamily(family); }
std::string FontTablePath() { return FontTable::Get().Path(); }
void ReloadFontTable() { FontTable::Get().Reload(); }

} // namespace qb::fonts
