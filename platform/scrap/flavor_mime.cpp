// Flavors <-> MIME targets, and the conversions at the boundary.
#include "platform/scrap/flavor_mime.h"

#include "platform/base/byteio.h"
#include "platform/images/imagecodec.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/pictwriter.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qb::flavors {
namespace {

// Maps scrap flavors to MIME targets and back, and converts the bytes in both directions.
// OffersForFlavors and FlavorsForTargets choose the pairs; ExportFlavor and ImportFlavor then do
// the conversion for one chosen pair and refuse a target that does not suit the flavor. Types
// without a standard format travel unchanged under this prefix followed by eight hex digits.
// Nothing here keeps state between calls apart from the constant target lists.
const char kPrivatePrefix[] = "application/x-quillbox-flavor-";

// Largest picture rendered for another program (its frame can claim 32767 x 32767).
constexpr size_t kMaxRenderPixels = size_t(4096) * 4096;

const std::vector<std::string>& TextTargets()
{
    // The order is the preference: FirstOf picks the earliest entry that the other program has,
    // and offers list the targets in this order.
    static const std::vector<std::string> t { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain" };
    return t;
}
const std::vector<std::string>& RtfTargets()
{
    static const std::vector<std::string> t { "text/rtf", "application/rtf" };
    return t;
}
// Images read as pictures, best first; only PNG is offered.
const std::vector<std::string>& ImageTargets()
{
    static const std::vector<std::string> t { "image/png", "image/tiff", "image/jpeg", "image/bmp",
        "image/gif" };
    return t;
}

bool In(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The first of `preferred` that `targets` has, or empty.
std::string FirstOf(const std::vector<std::string>& preferred, const std::vector<std::string>& targets)
{
    for (const auto& p : preferred)
        if (In(targets, p))
            return p;
    return {};
}

// Outside line ends (LF, CR LF, lone CR) become CR.
std::string ToCR(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Skipping the CR of a pair leaves its LF to be turned into one CR below, so "a\r\nb\nc"
        // becomes "a\rb\rc".
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        out.push_back(s[i] == '\n' ? '\r' : s[i]);
    }
    return out;
}

// Inside paragraph ends (CR, CR LF) become LF.
std::string ToLF(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out.push_back('\n');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Foreign text as UTF-16: a UTF-8 byte-order mark and trailing NULs (some programs add one) go,
// malformed bytes become U+FFFD.
std::u16string ForeignText(const uint8_t* utf8, size_t size)
{
    // A null pointer gives an empty view whatever size says.
    std::string_view s(reinterpret_cast<const char*>(utf8), utf8 ? size : 0);
    if (s.size() >= 3 && std::memcmp(s.data(), "\xEF\xBB\xBF", 3) == 0)
        s.remove_prefix(3);
    while (!s.empty() && s.back() == '\0')
        s.remove_suffix(1);
    // Line ends can be changed on the raw UTF-8, because bytes of multi-byte characters are 0x80
    // or above and cannot be mistaken for CR or LF.
    return qb::text::UTF8ToUTF16(ToCR(s));
}

} // namespace

std::string PrivateTarget(OSType type)
{
    // Eight digits and the terminating NUL. The zero padding keeps the length fixed, which
    // ParsePrivateTarget relies on: type 0x1A2B gives "00001A2B".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", unsigned(type));
    return kPrivatePrefix + std::string(hex);
}

bool ParsePrivateTarget(const std::string& target, OSType* type)
{
    // The array size counts the terminating NUL, which is not part of the target.
    const size_t n = sizeof kPrivatePrefix - 1;
    if (target.size() != n + 8 || target.compare(0, n, kPrivatePrefix) != 0)
        return false;
    OSType v = 0;
    for (size_t i = n; i < target.size(); ++i) {
        char c = target[i];
        int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'   ? c - 'A' + 10
            : c >= 'a' && c <= 'f'   ? c - 'a' + 10
                                     : -1;
        if (d < 0)
            return false;
        // Each digit shifts the value by four bits: a name ending in "0000001F" goes from 1 to
        // 0x1F, which is 31. Lower-case digits are read too, though PrivateTarget writes upper
        // case.
        v = (v << 4) | OSType(d);
    }
    if (type)
        *type = v;
    return true;
}

std::vector<std::string> TargetsForFlavor(OSType type)
{
    switch (type) {
    case kText:
    case kUnicodeText:
        return TextTargets();
    case kRTF:
        return RtfTargets();
    case kPicture:
        return { "image/png" };
    default:
        return { PrivateTarget(type) };
    }
}

std::vector<Offer> OffersForFlavors(const std::vector<OSType>& flavors)
{
    bool hasUnicode = std::find(flavors.begin(), flavors.end(), kUnicodeText) != flavors.end();
    std::vector<Offer> offers;
    for (OSType f : flavors) {
        if (f == kText && hasUnicode)
            f = kUnicodeText; // the text targets stay where "TEXT" was put
        // The first flavor to claim a target keeps it. For "TEXT", "RTF ", "utxt" the three text
        // targets come first, served by "utxt", then the two RTF targets; the later "utxt" adds
        // nothing.
        for (auto& t : TargetsForFlavor(f))
            if (std::none_of(offers.begin(), offers.end(), [&](const Offer& o) { return o.target == t; }))
                offers.push_back({ t, f });
    }
    return offers;
}

bool ExportFlavor(
    OSType flavor, const uint8_t* data, size_t size, const std::string& target, std::vector<uint8_t>& out)
{
    out.clear();
    // A flavor without bytes is treated as empty, so the pointer ranges below are valid.
    if (!data)
        size = 0;
    auto put = [&](const std::string& s) {
        out.assign(s.begin(), s.end());
        return true;
    };
    if (In(TextTargets(), target)) {
        if (flavor == kText)
            return put(RomanToExternal(data, size));
        if (flavor == kUnicodeText)
            return put(UnicodeToExternal(data, size));
        return false;
    }
    if (In(RtfTargets(), target)) {
        if (flavor != kRTF)
            return false;
        out.assign(data, data + size);
        return true;
    }
    if (target == "image/png")
        return flavor == kPicture && PictureToPng(data, size, out);
    OSType named = 0;
    // The type in the name must match the flavor, or the bytes would be passed on under the wrong
    // type.
    if (ParsePrivateTarget(target, &named) && named == flavor) {
        out.assign(data, data + size);
        return true;
    }
    return false;
}

std::vector<Import> FlavorsForTargets(const std::vector<std::string>& targets)
{
    std::vector<Import> flavors;
    auto has = [&](OSType f) {
        return std::any_of(flavors.begin(), flavors.end(), [f](const Import& i) { return i.flavor == f; });
    };
    // Private targets are taken first, so a flavor's own bytes win over a conversion: the has()
    // tests further down skip a type already found. Type 0 is left out, as PutScrapFlavor refuses
    // it too.
    for (const auto& t : targets) {
        OSType f = 0;
        if (ParsePrivateTarget(t, &f) && f != 0 && !has(f))
            flavors.push_back({ f, t, false });
    }
    if (std::string t = FirstOf(TextTargets(), targets); !t.empty()) {
        if (!has(kText))
            flavors.push_back({ kText, t, true });
        // One text target yields both text flavors. The targets image/jpeg and text/plain thus
        // give "TEXT", "utxt" and then "PICT".
        if (!has(kUnicodeText))
            flavors.push_back({ kUnicodeText, t, true });
    }
    if (std::string t = FirstOf(RtfTargets(), targets); !t.empty() && !has(kRTF))
        flavors.push_back({ kRTF, t, false });
    if (std::string t = FirstOf(ImageTargets(), targets); !t.empty() && !has(kPicture))
        flavors.push_back({ kPicture, t, true });
    return flavors;
}

bool ImportFlavor(
    OSType flavor, const std::string& target, const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    if (!data)
        size = 0;
    if (In(TextTargets(), target)) {
        if (flavor == kText) {
            out = ExternalToRoman(data, size);
            return true;
        }
        if (flavor == kUnicodeText) {
            out = ExternalToUnicode(data, size);
            return true;
        }
        return false;
    }
    if (In(RtfTargets(), target)) {
        if (flavor != kRTF)
            return false;
        out.assign(data, data + size);
        return true;
    }
    if (In(ImageTargets(), target))
        return flavor == kPicture && ImageToPicture(data, size, out);
    OSType named = 0;
    if (ParsePrivateTarget(target, &named) && named == flavor) {
        out.assign(data, data + size);
        return true;
    }
    return false;
}

std::string RomanToExternal(const uint8_t* data, size_t size)
{
    return ToLF(qb::text::RomanToUTF8(data, data ? size : 0));
}

std::string UnicodeToExternal(const uint8_t* data, size_t size)
{
    if (!data)
        size = 0;
    std::u16string u;
    // Without this mark the bytes are taken as big-endian.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // A little-endian mark: swap the pairs.
        for (size_t i = 2; i + 1 < size; i += 2)
            u.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    } else {
        u = qb::text::UTF16FromBigEndian(data, size);
        if (!u.empty() && u[0] == 0xFEFF)
            u.erase(0, 1);
    }
    for (auto& c : u)
        if (c == 0x2029)
            c = u'\r';
    return ToLF(qb::text::UTF16ToUTF8(u));
}

std::vector<uint8_t> ExternalToRoman(const uint8_t* utf8, size_t size)
{
    std::string r = qb::text::UTF16ToRoman(ForeignText(utf8, size));
    return std::vector<uint8_t>(r.begin(), r.end());
}

std::vector<uint8_t> ExternalToUnicode(const uint8_t* utf8, size_t size)
{
    return qb::text::UTF16ToBigEndian(ForeignText(utf8, size));
}

bool PictureToPng(const uint8_t* pict, size_t size, std::vector<uint8_t>& png)
{
    png.clear();
    // Two leading bytes and four 16-bit frame coordinates make ten.
    if (!pict || size < 10)
        return false;
    qb::ByteReader r(pict, size);
    r.skip(2);
    Rect frame;
    frame.top = r.s16();
    frame.left = r.s16();
    frame.bottom = r.s16();
    frame.right = r.s16();
    // The frame need not start at zero: top 10, left 20, bottom 110, right 220 gives 200 wide and
    // 100 high. An empty or inverted frame is refused.
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Checked before any pixel memory is requested. The product is taken in size_t, since two
    // 16-bit spans multiplied as int could overflow. The limit is 16,777,216 pixels, so 4096 x
    // 4096 passes and 4097 x 4096 does not.
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > kMaxRenderPixels)
        return false;

    PicHandle pic = qb::pictures::NewPictureFromBytes(pict, size);
    if (!pic)
        return false;
    Rect bounds { 0, 0, int16_t(h), int16_t(w) };
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) {
        KillPicture(pic);
        return false;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The caller's port and device are put back before the world is disposed of, so the current
    // port is not left pointing at freed memory.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PixMapHandle pm = GetGWorldPixMap(world);
    LockPixels(pm);
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBBackColor(&white);
    // The picture may leave parts of its frame unpainted; those come out white.
    EraseRect(&bounds);
    DrawPicture(pic, &bounds);
    SetGWorld(savedPort, savedDevice);

    qb::images::Raster raster;
    raster.width = w;
    raster.height = h;
    raster.argb.resize(size_t(w) * size_t(h));
    const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
    long rowBytes = GetPixRowBytes(pm);
    // A row may be padded beyond its four bytes per pixel, so rows are found by rowBytes. A
    // shorter row would be read past its end and fails instead.
    bool ok = base && rowBytes >= long(w) * 4;
    for (int y = 0; ok && y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(rowBytes));
        for (int x = 0; x < w; ++x)
            raster.argb[size_t(y) * w + x] = row[x] | 0xFF000000u;
    }
    // A failed copy still comes through here, so the world and the picture are released before ok
    // is looked at.
    UnlockPixels(pm);
    DisposeGWorld(world);
    KillPicture(pic);
    return ok && qb::images::EncodeImage(raster, qb::images::Kind::PNG, png) == noErr;
}

bool ImageToPicture(const uint8_t* image, size_t size, std::vector<uint8_t>& pict)
{
    pict.clear();
    qb::images::Raster raster;
    if (!image || qb::images::DecodeImage(image, size, raster) != noErr || raster.empty())
        return false;
    // Transparent areas would otherwise show whatever colour their hidden pixels hold.
    qb::images::FlattenOnWhite(raster);
    pict = qb::pict::PictureFromPixels(raster.argb.data(), raster.width, raster.height, size_t(raster.width));
    return !pict.empty();
}

} // namespace qb::flavors
