#include "database/FlavoredData.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <vector>

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

// Reads unit i of a text as a byte or a 16-bit unit.
struct Units {
    const void* data;
    size_t count;
    bool wide;
    char16_t operator[](size_t i) const
    {
        if (wide) {
            char16_t u;
            std::memcpy(&u, static_cast<const char*>(data) + 2 * i, 2);
            return u;
        }
        return static_cast<const unsigned char*>(data)[i];
    }
};

Units UnitsOf(const void* text, size_t size, bool unicode)
{
    return Units { text, unicode ? size / 2 : size, unicode };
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
                ++i;
            } else {
                sawCR = true;
            }
        } else if (u[i] == kLF) {
            sawLF = true;
        }
    }
    if (sawCRLF && !sawCR && !sawLF)
        return kLineEndingCRLF;
    if (sawLF && !sawCR && !sawCRLF)
        return kLineEndingLF;
    return kLineEndingCR;
}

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
    unsigned char last = tail ? static_cast<unsigned char>((*text)[size - 1]) : 0;
    if (newSize > size) {
        SetHandleSizeOrThrow(text, Size(newSize));
    }
    char* p = *text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (unicode)
            std::memcpy(p + 2 * i, &out[i], 2);
        else
            p[i] = char(out[i]);
    }
    if (tail)
        p[newSize - 1] = char(last);
    if (newSize < size)
        SetHandleSize(text, Size(newSize));
    return breaks;
}

// ---- CFlavoredText ---------------------------------------------------------------------------

Handle CFlavoredText::GetFlavorHandle(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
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
    if (detectedEnding == kLineEndingNone)
        detectedEnding = DetectLineEnding(*h, size_t(GetHandleSize(h)), unicode);
    if (wantedEnding != kLineEndingNone) {
        // Every break becomes the wanted one, also in text whose breaks are mixed.
        if (isCopy && !copied) {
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
        wantedEnding = kLineEndingNone;
        Handle h = GetFlavorHandle(IsUnicode() ? FourCC("utxt") : FourCC("TEXT"), &copied);
        wantedEnding = wanted;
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
    return it == flavors_.end() ? nullptr : it->second;
}

Handle CFlavoredMemoryText::GetTextHandle(bool* isCopy)
{
    if (isCopy)
        *isCopy = false;
    return text_;
}
