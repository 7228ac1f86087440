/*
 * Finds, counts and converts line breaks in byte or 16-bit text, and serves text in flavours on
 * top of that. The free functions read their input through Units, which hides width and byte
 * order. CFlavoredText::GetFlavorHandle fetches the text from the subclass, detects its line
 * ending once and then converts it if an ending was asked for; other flavours pass through
 * untouched. CFlavoredMemoryText supplies the text and flavours from handles it owns.
 */
#include "database/FlavoredData.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <vector>

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

// Reads unit i of a text as a byte or a 16-bit unit. 'utxt' is big-endian unless it begins
// with the little-endian byte-order mark (a file saved that way).
struct Units {
    const void* data;
    // Counted in units, not bytes.
    size_t count;
    bool wide;
    bool littleEndian;
    // Bytes 00 0D in big-endian order and 0D 00 in little-endian order both read as 13, so callers
    // compare with kCR and kLF directly.
    char16_t operator[](size_t i) const
    {
        const auto* p = static_cast<const unsigned char*>(data);
        if (wide) {
            const unsigned char* u = p + 2 * i;
            return littleEndian ? char16_t(u[0] | (u[1] << 8)) : char16_t((u[0] << 8) | u[1]);
        }
        return p[i];
    }
    // The inverse of reading, with the same width and byte order, but into `out`: the block may
    // have moved since `data` was taken.
    void Put(char* out, size_t i, char16_t c) const
    {
        if (!wide) {
            out[i] = char(c);
        } else if (littleEndian) {
            out[2 * i] = char(c & 0xFF);
            out[2 * i + 1] = char(c >> 8);
        } else {
            out[2 * i] = char(c >> 8);
            out[2 * i + 1] = char(c & 0xFF);
        }
    }
};

Units UnitsOf(const void* text, size_t size, bool unicode)
{
    const auto* p = static_cast<const unsigned char*>(text);
    bool little = unicode && size >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    // An odd last byte is left out of the count: 7 bytes of 16-bit text make 3 units.
    return Units { text, unicode ? size / 2 : size, unicode, little };
}

} // namespace

int8_t DetectLineEnding(const void* text, size_t size, bool unicode)
{
    Units u = UnitsOf(text, size, unicode);
    size_t limit = u.count < (unicode ? 500 : 1000) ? u.count : (unicode ? 500 : 1000);
    bool sawCR = false, sawLF = false, sawCRLF = false;
    for (size_t i = 0; i + 1 < limit; ++i) {
        if (u[i] == kCR) {
            if (u[i + 1] == kLF) {
                sawCRLF = true;
                // Steps over the LF of a pair, which would otherwise be seen as a lone LF and make
                // the text look mixed.
                ++i;
            } else {
                sawCR = true;
            }
        } else if (u[i] == kLF) {
            sawLF = true;
        }
    }
    // One kind must have been seen alone. A text such as a, CR LF, b, LF, c sets two flags and so
    // falls through to CR.
    if (sawCRLF && !sawCR && !sawLF)
        return kLineEndingCRLF;
    if (sawLF && !sawCR && !sawCRLF)
        return kLineEndingLF;
    return kLineEndingCR;
}

// A CR LF pair counts once, so CR CR LF is two breaks and LF CR is two as well.
size_t CountLineBreaks(const void* text, size_t size, bool unicode)
{
    Units u = UnitsOf(text, size, unicode);
    size_t breaks = 0;
    for (size_t i = 0; i < u.count; ++i) {
        if (u[i] == kCR) {
            ++breaks;
            if (i + 1 < u.count && u[i + 1] == kLF)
                ++i;
        } else if (u[i] == kLF) {
            ++breaks;
        }
    }
    return breaks;
}

size_t ConvertLineEndings(Handle text, bool unicode, int8_t wanted)
{
    if (!text || wanted < kLineEndingCR || wanted > kLineEndingCRLF)
        return 0;
    size_t size = size_t(GetHandleSize(text));
    Units u = UnitsOf(*text, size, unicode);
    // The result is built aside because a break may grow from one unit to two; writing in place
    // would overwrite units not yet read.
    std::vector<char16_t> out;
    out.reserve(u.count + u.count / 8);
    size_t breaks = 0;
    auto putBreak = [&] {
        ++breaks;
        if (wanted == kLineEndingCRLF) {
            out.push_back(kCR);
            out.push_back(kLF);
        } else {
            out.push_back(wanted == kLineEndingCR ? kCR : kLF);
        }
    };
    for (size_t i = 0; i < u.count; ++i) {
        char16_t c = u[i];
        if (c == kCR) {
            if (i + 1 < u.count && u[i + 1] == kLF)
                ++i;
            putBreak();
        } else if (c == kLF) {
            putBreak();
        } else {
            out.push_back(c);
        }
    }
    // An odd byte at the end of 'utxt' is no unit; it stays as it is.
    size_t tail = unicode ? size % 2 : 0;
    size_t newSize = out.size() * (unicode ? 2 : 1) + tail;
    // Saved before the handle is resized or rewritten. For example, 7 bytes with one LF turned
    // into CR LF become 4 units plus this byte, 9 in all.
    unsigned char last = tail ? static_cast<unsigned char>((*text)[size - 1]) : 0;
    if (newSize > size) {
        SetHandleSizeOrThrow(text, Size(newSize));
    }
    // Fetched again because growing the handle may have moved its block.
    char* p = *text;
    for (size_t i = 0; i < out.size(); ++i)
        u.Put(p, i, out[i]);
    if (tail)
        p[newSize - 1] = char(last);
    // Shrinks only after the shorter text has been written.
    if (newSize < size)
        SetHandleSize(text, Size(newSize));
    return breaks;
}

// ---- CFlavoredText ---------------------------------------------------------------------------

Handle CFlavoredText::GetFlavorHandle(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
    // A text exists in just one of the two text flavours; asking for the other gives null rather
    // than a conversion.
    bool unicode = IsUnicode();
    if ((type == FourCC("TEXT") && unicode) || (type == FourCC("utxt") && !unicode))
        return nullptr;
    if (type != FourCC("TEXT") && type != FourCC("utxt"))
        return GetOtherFlavor(type, isCopy);
    bool copied = false;
    Handle h = GetTextHandle(&copied);
    if (isCopy)
        *isCopy = copied;
    if (!h)
        return nullptr;
    // Detected before the conversion below, so the stored value describes the source's ending and
    // not the wanted one. It is kept for later calls.
    if (detectedEnding == kLineEndingNone)
        detectedEnding = DetectLineEnding(*h, size_t(GetHandleSize(h)), unicode);
    if (wantedEnding != kLineEndingNone) {
        // Every break becomes the wanted one, also in text whose breaks are mixed.
        if (isCopy && !copied) {
            // The conversion rewrites the handle, so a handle the getter still owns is copied
            // first and the caller becomes the copy's owner. With a null `isCopy` the caller could
            // not learn of a copy, and the getter's own handle is converted.
            CopyHandleOrThrow(&h);
            *isCopy = true;
        }
        ConvertLineEndings(h, unicode, wantedEnding);
    }
    return h;
}

bool CFlavoredText::HasFlavor(OSType type)
{
    if (type == FourCC("TEXT"))
        return !IsUnicode();
    if (type == FourCC("utxt"))
        return IsUnicode();
    return HasOtherFlavor(type);
}

int8_t CFlavoredText::GetLineEnding()
{
    if (detectedEnding == kLineEndingNone) {
        bool copied = false;
        int8_t wanted = wantedEnding;
        // Switched off for this call, which is made only for its detection, so that the text is
        // neither copied nor converted; the wanted ending is put back right after.
        wantedEnding = kLineEndingNone;
        Handle h = GetFlavorHandle(IsUnicode() ? FourCC("utxt") : FourCC("TEXT"), &copied);
        wantedEnding = wanted;
        // Disposes only of a copy; otherwise the handle still belongs to the getter.
        if (h && copied)
            DisposeHandle(h);
    }
    return detectedEnding;
}

// ---- CFlavoredMemoryText ---------------------------------------------------------------------

namespace {

Handle HandleFrom(const void* data, size_t length)
{
    Handle h = NewHandleOrThrow(Size(length));
    if (length)
        std::memcpy(*h, data, length);
    return h;
}

} // namespace

CFlavoredMemoryText::CFlavoredMemoryText(const void* text, size_t length, bool unicode)
    : text_(HandleFrom(text, length))
    , unicode_(unicode)
{
}

CFlavoredMemoryText::~CFlavoredMemoryText()
{
    DisposeHandle(text_);
    for (auto& [type, h] : flavors_)
        DisposeHandle(h);
}

void CFlavoredMemoryText::AddFlavor(OSType type, const void* data, size_t length)
{
    // The new data is copied before the old handle is disposed of, so a failed allocation leaves
    // the earlier flavour in place.
    Handle h = HandleFrom(data, length);
    auto it = flavors_.find(type);
    if (it != flavors_.end()) {
        DisposeHandle(it->second);
        it->second = h;
    } else {
        flavors_[type] = h;
    }
}

Handle CFlavoredMemoryText::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
    auto it = flavors_.find(type);
    // The handle stays this object's: it is valid until AddFlavor replaces that type or the object
    // is destroyed.
    return it == flavors_.end() ? nullptr : it->second;
}

Handle CFlavoredMemoryText::GetTextHandle(bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
    return text_;
}
