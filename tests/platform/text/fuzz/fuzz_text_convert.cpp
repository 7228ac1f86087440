// Arbitrary bytes through the conversions that read outside data: text (any supported
// encoding, UTF-8 included) to Unicode and back, UTF-16 to runs, URL bytes, word breaks.
#include "platform/text/cfurl.h"
#include "platform/text/charclass.h"
#include "platform/text/compare.h"
#include "platform/text/encodings.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr TextEncodingBase kBases[]
    = { 0, 6, 7, 29, 33, 34, 35, 36, 37, 38, 0x8C, 0x98, 0x400, 0x410, 0x500 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TextEncoding enc = kBases[data[0] % (sizeof kBases / sizeof kBases[0])];
    if (data[0] & 0x80)
        enc = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);
    OptionBits flags = data[1];
    const uint8_t* text = data + 2;
    size_t n = size - 2;

    // Offsets at every byte, in and out.
    std::vector<ByteOffset> offsets(n + 1);
    for (size_t i = 0; i <= n; ++i)
        offsets[i] = ByteOffset(i);
    std::vector<ByteOffset> outOffsets(n + 1);
    std::vector<UniChar> unicode(n * 2 + 4);
    ItemCount nOut = 0;
    ByteCount read = 0, len = 0;
    TextToUnicodeInfo toU = nullptr;
    if (CreateTextToUnicodeInfoByEncoding(enc, &toU) == noErr) {
        ConvertFromTextToUnicode(toU, ByteCount(n), text, flags, ItemCount(offsets.size()), offsets.data(),
            &nOut, outOffsets.data(), ByteCount(unicode.size() * 2), &read, &len, unicode.data());
        DisposeTextToUnicodeInfo(&toU);
    }

    // The same bytes as UTF-16, back to text and to runs, with a small output buffer.
    std::vector<UniChar> u16(n / 2);
    if (!u16.empty()) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(u16.data(), text, u16.size() * 2);
    std::vector<uint8_t> out(n + 8);
    UnicodeToTextInfo fromU = nullptr;
    if (CreateUnicodeToTextInfoByEncoding(kBases[data[1] % (sizeof kBases / sizeof kBases[0])], &fromU)
        == noErr) {
        ConvertFromUnicodeToText(fromU, ByteCount(u16.size() * 2), u16.data(), flags,
            ItemCount(offsets.size()), offsets.data(), &nOut, outOffsets.data(), ByteCount(out.size()), &read,
            &len, out.data());
        Str255 p;
        ConvertFromUnicodeToPString(fromU, ByteCount(u16.size() * 2), u16.data(), p);
        DisposeUnicodeToTextInfo(&fromU);
    }
    UnicodeToTextRunInfo runs = nullptr;
    if (CreateUnicodeToTextRunInfoByScriptCode(0, nullptr, &runs) == noErr) {
        TextEncodingRun r[4];
        ItemCount nRuns = 0;
        ConvertFromUnicodeToTextRun(runs, ByteCount(u16.size() * 2), u16.data(), flags, 0, nullptr, nullptr,
            nullptr, ByteCount(out.size()), &read, &len, out.data(), 4, &nRuns, r);
        DisposeUnicodeToTextRunInfo(&runs);
    }

    if (CFURLRef url = CFURLCreateWithBytes(nullptr, text, CFIndex(n), kCFStringEncodingUTF8, nullptr)) {
        CFRelease(CFURLCopyLastPathComponent(url));
        CFRelease(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        CFRelease(CFURLCreateCopyDeletingLastPathComponent(nullptr, url));
        CFRelease(url);
    }

    size_t start = 0, end = 0;
    qb::text::FindWordBreaks(text, n, data[1], data[0] & 1, enc, &start, &end);
    if (start > end || end > n)
        __builtin_trap();
    short half = short(n / 2);
    CompareText(text, text + half, half, short(n - size_t(half)), nullptr);
    return 0;
}
