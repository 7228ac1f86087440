/*
 * Converts short texts between byte encodings and Unicode and compares the status, the input
 * consumed, the output and the mapped offsets with literal values. Most conversions go through
 * three helpers that create a converter, run it once, copy the results out and dispose of it, so
 * no setting carries over from one call to the next. Tests that need UTF-8 output, Pascal strings
 * or a converter whose mapping changes call the API directly. Input, output and offset positions
 * are counted in bytes, even for UTF-16, which is why lengths are multiplied or divided by 2
 * around the calls.
 */
#include "platform/text/encodings.h"

#include "platform/memory/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// UTF-16 and UTF-8 share the base and variant here and differ in the format field alone, so code
// that looks just at the base cannot tell them apart.
constexpr TextEncoding kUTF16 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
constexpr TextEncoding kUTF8 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format);

// When the converter cannot be created, status holds that error and the other fields keep these
// empty defaults. The read count is in source bytes, and the offsets are byte positions in the
// output, not indexes into text.
struct ToUnicode {
    OSStatus status = 0;
    ByteCount read = 0;
    std::u16string text;
    std::vector<ByteOffset> offsets;
};

// The offsets argument lists byte positions in the source to be mapped to the output. outBytes is
// the capacity the converter is told about, so a test can make it small to force a stop.
ToUnicode TextToUTF16(TextEncoding from, const std::string& bytes, OptionBits flags = 0,
    std::vector<ByteOffset> offsets = {}, size_t outBytes = 1024)
{
    TextToUnicodeInfo info = nullptr;
    ToUnicode r;
    r.status = CreateTextToUnicodeInfoByEncoding(from, &info);
    // The gtest ASSERT macros need a function returning void, so a failed creation goes back to
    // the caller in status.
    if (r.status != noErr)
        return r;
    // The extra unit keeps the buffer non-empty for a capacity of 0 and covers the half unit lost
    // when an odd capacity is divided by 2.
    std::vector<UniChar> out(outBytes / 2 + 1);
    std::vector<ByteOffset> outOffsets(offsets.size());
    ItemCount n = 0;
    ByteCount len = 0;
    r.status = ConvertFromTextToUnicode(info, ByteCount(bytes.size()), bytes.data(), flags,
        ItemCount(offsets.size()), offsets.data(), &n, outOffsets.data(), ByteCount(outBytes), &r.read, &len,
        out.data());
    // len is in bytes: three characters of one unit give len 6 and a text of 3 units.
    r.text.assign(out.data(), len / 2);
    // The converter can report fewer offsets than were asked for, so n, not the size of the
    // request, decides how many are kept.
    r.offsets.assign(outOffsets.begin(), outOffsets.begin() + n);
    // Disposal takes the address of the variable because it also resets it to null, which the next
    // line checks.
    DisposeTextToUnicodeInfo(&info);
    EXPECT_EQ(info, nullptr);
    return r;
}

struct FromUnicode {
    OSStatus status = 0;
    ByteCount read = 0;
    std::string bytes;
    std::vector<ByteOffset> offsets;
};

// Mirror of TextToUTF16 with an optional custom fallback. Offsets are byte positions in the UTF-16
// input, so the third unit starts at 4.
FromUnicode UTF16ToText(TextEncoding to, const std::u16string& text, OptionBits flags = 0,
    std::vector<ByteOffset> offsets = {}, size_t outBytes = 1024, UnicodeToTextFallbackUPP fallback = nullptr,
    OptionBits fallbackOptions = 0)
{
    UnicodeToTextInfo info = nullptr;
    FromUnicode r;
    r.status = CreateUnicodeToTextInfoByEncoding(to, &info);
    if (r.status != noErr)
        return r;
    // The handler has to be installed between creation and conversion, since it belongs to this
    // converter object.
    if (fallback) {
        EXPECT_EQ(SetFallbackUnicodeToText(info, fallback, fallbackOptions, nullptr), noErr);
    }
    std::string out(outBytes, '\0');
    std::vector<ByteOffset> outOffsets(offsets.size());
    ItemCount n = 0;
    ByteCount len = 0;
    // The source length is passed in bytes: u"abc" has 3 units and goes in as 6.
    r.status = ConvertFromUnicodeToText(info, ByteCount(text.size() * 2),
        reinterpret_cast<const UniChar*>(text.data()), flags, ItemCount(offsets.size()), offsets.data(), &n,
        outOffsets.data(), ByteCount(outBytes), &r.read, &len, out.data());
    // The buffer was filled with zeros to its full capacity; without the cut to len, the padding
    // would be compared as output.
    r.bytes = out.substr(0, len);
    r.offsets.assign(outOffsets.begin(), outOffsets.begin() + n);
    DisposeUnicodeToTextInfo(&info);
    return r;
}

TEST(Encodings, EncodingValueLayout)
{
    // The variant 3 lands at bit 16 (0x00030000) and the format 2 at bit 26 (0x08000000); with the
    // base 0x100 in the low bits they add up to 0x08030100.
    TextEncoding e = CreateTextEncoding(0x100, 3, 2);
    EXPECT_EQ(e, 0x08030100u);
    EXPECT_EQ(GetTextEncodingBase(e), 0x100u);
    EXPECT_EQ(GetTextEncodingVariant(e), 3u);
    EXPECT_EQ(GetTextEncodingFormat(e), 2u);
}

TEST(Encodings, SupportedAndUnsupported)
{
    for (TextEncodingBase b :
        { 0u, 6u, 7u, 29u, 33u, 34u, 35u, 36u, 37u, 38u, 0x8Cu, 0x98u, 0x400u, 0x410u, 0x500u })
        EXPECT_TRUE(qb::text::IsEncodingSupported(b)) << b;
    EXPECT_TRUE(qb::text::IsEncodingSupported(kUTF16));
    EXPECT_TRUE(qb::text::IsEncodingSupported(kUTF8));
    // No table yet: the callers treat these as unsupported.
    for (TextEncodingBase b : { 1u, 39u, 40u, 0xECu, 0xFCu, 0xB01u, 0xFFFu })
        EXPECT_FALSE(qb::text::IsEncodingSupported(b)) << b;
    // The variable starts at a bogus non-null value, so finding null afterwards proves that the
    // failing call cleared it.
    TextToUnicodeInfo info = reinterpret_cast<TextToUnicodeInfo>(1);
    EXPECT_EQ(CreateTextToUnicodeInfoByEncoding(kTextEncodingMacCeltic, &info), kTextUnsupportedEncodingErr);
    EXPECT_EQ(info, nullptr);
}

TEST(Encodings, AllRomanBytesRoundTrip)
{
    // The loop counter is an int because an 8-bit one would wrap before reaching 256. The string
    // carries its own length, so the zero byte at the front does not end it.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    ToUnicode u = TextToUTF16(kTextEncodingMacRoman, all);
    ASSERT_EQ(u.status, noErr);
    ASSERT_EQ(u.text.size(), 256u);
    EXPECT_EQ(u.text[0xDB], u'\u20AC'); // the euro sign, not the currency sign
    EXPECT_EQ(u.text[0xF0], u'\uF8FF');
    EXPECT_EQ(u.text[0xBD], u'\u03A9');
    EXPECT_EQ(u.text[0xCA], u'\u00A0');
    EXPECT_EQ(u.text[0x0D], u'\r');
    // Getting the same 256 bytes back also proves that no two Roman bytes share a character; the
    // reverse conversion could restore just one of such a pair.
    FromUnicode back = UTF16ToText(kTextEncodingMacRoman, u.text);
    EXPECT_EQ(back.status, noErr);
    EXPECT_EQ(back.bytes, all);
}

TEST(Encodings, SingleByteEncodingsMapBytesToTheirCharacters)
{
    // Rows are checked in both directions, so a new row needs a character whose reverse mapping
    // gives the same byte again.
    struct Case {
        TextEncodingBase base;
        uint8_t byte;
        char16_t ch;
    };
    const Case cases[] = {
        { kTextEncodingMacSymbol, 0x61, u'\u03B1' },
        { kTextEncodingMacSymbol, 0x22, u'\u2200' },
        { kTextEncodingMacSymbol, 0xA0, u'\u20AC' },
        { kTextEncodingMacDingbats, 0x48, u'\u2605' },
        { kTextEncodingMacDingbats, 0x21, u'\u2701' },
        { kTextEncodingMacGreek, 0xE1, u'\u03B1' },
        { kTextEncodingMacCyrillic, 0x80, u'\u0410' },
        { kTextEncodingMacTurkish, 0xDB, u'\u011F' },
        { kTextEncodingMacIcelandic, 0xDC, u'\u00D0' },
        { kTextEncodingMacCroatian, 0xA9, u'\u0160' },
        { kTextEncodingMacRomanian, 0xAF, u'\u0218' },
        { kTextEncodingMacCentralEurRoman, 0x81, u'\u0100' },
        { kTextEncodingWindowsLatin1, 0x80, u'\u20AC' },
        { kTextEncodingDOSLatinUS, 0x82, u'\u00E9' },
    };
    for (const Case& c : cases) {
        ToUnicode u = TextToUTF16(c.base, std::string(1, char(c.byte)));
        EXPECT_EQ(u.status, noErr) << c.base;
        EXPECT_EQ(u.text, std::u16string(1, c.ch)) << c.base << " byte " << int(c.byte);
        FromUnicode back = UTF16ToText(c.base, std::u16string(1, c.ch));
        EXPECT_EQ(back.bytes, std::string(1, char(c.byte))) << c.base;
    }
}

TEST(Encodings, UndefinedSourceBytes)
{
    // 0x80 has no character in Symbol.
    ToUnicode strict = TextToUTF16(kTextEncodingMacSymbol,
        "a\x80"
        "b");
    // Without the fallbacks flag the conversion stops in front of the undefined byte: one byte
    // read, and the output before it is kept.
    EXPECT_EQ(strict.status, kTextUndefinedElementErr);
    EXPECT_EQ(strict.read, 1u);
    EXPECT_EQ(strict.text, u"\u03B1");
    ToUnicode loose = TextToUTF16(kTextEncodingMacSymbol,
        "a\x80"
        "b",
        kUnicodeUseFallbacksMask);
    // With the flag the byte becomes U+FFFD and the conversion carries on to b, which is beta in
    // Symbol. The status tells the caller that something was substituted.
    EXPECT_EQ(loose.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(loose.text, u"\u03B1\uFFFD\u03B2");
}

TEST(Encodings, TextToUnicodeOffsets)
{
    // a, e-acute, euro, b in Roman; UTF-8 output: 1 + 2 + 3 + 1 bytes.
    TextToUnicodeInfo info = nullptr;
    UnicodeMapping m;
    // A full mapping is needed here because creation by encoding, as in the helper, yields UTF-16
    // output.
    m.unicodeEncoding = kUTF8;
    m.otherEncoding = kTextEncodingMacRoman;
    ASSERT_EQ(CreateTextToUnicodeInfo(&m, &info), noErr);
    // The literal is split because a hex escape takes in all hex digits that follow, and the
    // letter b is one.
    const char src[] = "a\x8E\xDB"
                       "b";
    // The last offset, 4, is the end of the text and not the start of a character; it has to map
    // to the end of the output.
    ByteOffset in[] = { 0, 1, 2, 3, 4 };
    ByteOffset out[5] = {};
    ItemCount n = 0;
    ByteCount read = 0, len = 0;
    // The output parameter is typed for UTF-16, so the UTF-8 bytes are written into a unit buffer
    // and read back through a cast.
    UniChar buf[16];
    ASSERT_EQ(ConvertFromTextToUnicode(info, 4, src, 0, 5, in, &n, out, sizeof buf, &read, &len, buf), noErr);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), len),
        "a\xC3\xA9\xE2\x82\xAC"
        "b");
    ASSERT_EQ(n, 5u);
    // The starts add up the lengths before them: e-acute at 1, the euro sign at 1 + 2 = 3, b at 3
    // + 3 = 6, and the end at 7.
    EXPECT_EQ(std::vector<ByteOffset>(out, out + 5), (std::vector<ByteOffset> { 0, 1, 3, 6, 7 }));
    DisposeTextToUnicodeInfo(&info);

    // UTF-16 output: every Roman byte becomes one unit (2 bytes).
    ToUnicode u = TextToUTF16(kTextEncodingMacRoman, "ab\rc", 0, { 0, 2, 3, 4 });
    EXPECT_EQ(u.offsets, (std::vector<ByteOffset> { 0, 4, 6, 8 }));
}

TEST(Encodings, UnicodeToTextOffsetsAndFallbacks)
{
    // Offsets into UTF-16 are byte offsets; the euro sign is one Roman byte, the fallback of
    // U+0132 (the IJ ligature, which Roman lacks) two.
    FromUnicode r
        = UTF16ToText(kTextEncodingMacRoman, u"a\u20AC\u0132b", kUnicodeUseFallbacksMask, { 0, 2, 4, 6, 8 });
    EXPECT_EQ(r.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(r.bytes,
        "a\xDB"
        "IJb");
    EXPECT_EQ(r.offsets, (std::vector<ByteOffset> { 0, 1, 2, 4, 5 }));

    struct Case {
        const char16_t* text;
        OptionBits flags;
        OSStatus status;
        const char* bytes;
        ByteCount read;
    };
    const Case cases[] = {
        { u"x\u0101y", 0, kTECUnmappableElementErr, "x", 2 }, // a-macron, no fallbacks
        { u"x\u0101y", kUnicodeUseFallbacksMask, kTECUsedFallbacksStatus, "xay", 6 }, // its base letter
        { u"x\u4E2Dy", kUnicodeUseFallbacksMask, kTECUsedFallbacksStatus, "x?y", 6 }, // nothing near: '?'
        { u"x\u2126y", kUnicodeLooseMappingsMask, noErr, "x\xBDy", 6 }, // Ohm sign: a near mapping
        { u"x\u2126y", 0, kTECUnmappableElementErr, "x", 2 },
        { u"x\xDC00y", kUnicodeUseFallbacksMask, kTECUsedFallbacksStatus, "x?y", 6 }, // lone low surrogate
        { u"x\xDC00y", 0, kTextMalformedInputErr, "x", 2 },
        { u"xy\xD800", 0, kTECPartialCharErr, "xy", 4 }, // split pair at the end
    };
    for (const Case& c : cases) {
        FromUnicode f = UTF16ToText(kTextEncodingMacRoman, c.text, c.flags);
        EXPECT_EQ(f.status, c.status) << int(c.text[1]);
        EXPECT_EQ(f.bytes, c.bytes) << int(c.text[1]);
        EXPECT_EQ(f.read, c.read) << int(c.text[1]);
    }
}

// The engine's fallback: U+FFFC becomes 0x01, anything else is refused.
OSStatus ObjectFallback(UniChar* src, ByteCount srcLen, ByteCount* srcUsed, TextPtr dest, ByteCount destLen,
    ByteCount* destUsed, LogicalAddress, ConstUnicodeMappingPtr)
{
    // srcLen is in bytes, so one unit needs 2. On success the handler must set both used counts,
    // which tell the converter how far to advance in the input and output.
    if (srcLen >= 2 && src[0] == 0xFFFC && destLen >= 1) {
        dest[0] = 0x01;
        *srcUsed = 2;
        *destUsed = 1;
        return noErr;
    }
    // What a refusal leads to depends on the options: with custom first the converter goes on to
    // its own '?', with custom only it stops.
    return kTECUnmappableElementErr;
}

// Neither used count is written before the throw, so the converter cannot rely on them afterwards.
OSStatus ThrowingFallback(
    UniChar*, ByteCount, ByteCount*, TextPtr, ByteCount, ByteCount*, LogicalAddress, ConstUnicodeMappingPtr)
{
    throw 1;
}

TEST(Encodings, CustomFallbackRunsFirstOrOnlyWhenAsked)
{
    // The four characters take different routes: a and e-acute map directly, U+FFFC is accepted by
    // ObjectFallback, and U+4E2D is refused by it.
    const char16_t* text = u"a\uFFFC\u4E2D\u00E9";
    FromUnicode first = UTF16ToText(kTextEncodingMacRoman, text, kUnicodeUseFallbacksMask, {}, 64,
        NewUnicodeToTextFallbackUPP(ObjectFallback),
        kUnicodeFallbackCustomFirst | kUnicodeFallbackInterruptSafeMask);
    EXPECT_EQ(first.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(first.bytes, "a\x01?\x8E");

    // Custom only: a refused character stops the conversion.
    FromUnicode only = UTF16ToText(kTextEncodingMacRoman, text, kUnicodeUseFallbacksMask, {}, 64,
        ObjectFallback, kUnicodeFallbackCustomOnly);
    // The stop comes at U+4E2D, so e-acute is not reached although Roman has it.
    EXPECT_EQ(only.status, kTECUnmappableElementErr);
    EXPECT_EQ(only.bytes, "a\x01");

    // Without the fallbacks flag the custom fallback is not asked.
    FromUnicode none
        = UTF16ToText(kTextEncodingMacRoman, text, 0, {}, 64, ObjectFallback, kUnicodeFallbackCustomFirst);
    EXPECT_EQ(none.status, kTECUnmappableElementErr);
    EXPECT_EQ(none.bytes, "a");

    // A fallback that throws counts as a refusal.
    FromUnicode thrown = UTF16ToText(kTextEncodingMacRoman, u"a\uFFFC", kUnicodeUseFallbacksMask, {}, 64,
        ThrowingFallback, kUnicodeFallbackCustomFirst);
    EXPECT_EQ(thrown.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(thrown.bytes, "a?");
}

TEST(Encodings, OutputBufferLimits)
{
    // With room for 2 bytes, a and b fit and 4 input bytes are read. Offset 4, the exact end of
    // what was read, is still reported as 2, while 6 is dropped.
    FromUnicode full = UTF16ToText(kTextEncodingMacRoman, u"abc", 0, { 0, 2, 4, 6 }, 2);
    EXPECT_EQ(full.status, kTECOutputBufferFullStatus);
    EXPECT_EQ(full.read, 4u);
    EXPECT_EQ(full.bytes, "ab");
    EXPECT_EQ(
        full.offsets, (std::vector<ByteOffset> { 0, 1, 2 })); // offsets past the input read are left out

    // No room at all gives a different status from a buffer that fills up partway.
    FromUnicode none = UTF16ToText(kTextEncodingMacRoman, u"abc", 0, {}, 0);
    EXPECT_EQ(none.status, kTECBufferBelowMinimumSizeErr);
    EXPECT_EQ(none.read, 0u);

    // A 3-byte UTF-8 character does not fit in 2 bytes.
    TextToUnicodeInfo info = nullptr;
    UnicodeMapping m { kUTF8, kTextEncodingMacRoman, -1 };
    ASSERT_EQ(CreateTextToUnicodeInfo(&m, &info), noErr);
    ByteCount read = 0, len = 0;
    UniChar buf[4];
    // The a takes 1 byte and the euro sign would need 3 more, 4 in all. Nothing of the euro sign
    // is written, so the output never ends in a cut character.
    EXPECT_EQ(
        ConvertFromTextToUnicode(info, 2, "a\xDB", 0, 0, nullptr, nullptr, nullptr, 2, &read, &len, buf),
        kTECOutputBufferFullStatus);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(len, 1u);
    DisposeTextToUnicodeInfo(&info);
}

TEST(Encodings, UTF8SourcePartialAndMalformed)
{
    // E2 82 begins a three-byte sequence. The read count stops before it, so a caller can put
    // those two bytes in front of its next chunk.
    ToUnicode partial = TextToUTF16(kUTF8, "ab\xE2\x82");
    EXPECT_EQ(partial.status, kTECPartialCharErr);
    EXPECT_EQ(partial.read, 2u);
    EXPECT_EQ(partial.text, u"ab");
    ToUnicode bad = TextToUTF16(kUTF8,
        "a\xFF"
        "b",
        kUnicodeUseFallbacksMask);
    // The byte FF occurs nowhere in valid UTF-8; it is replaced by a single U+FFFD and the b after
    // it survives.
    EXPECT_EQ(bad.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(bad.text, u"a\uFFFDb");
    // C0 AF would decode to the slash, 0x2F, which has a one-byte form. UTF-8 forbids such longer
    // spellings, so this is malformed and not merely incomplete.
    ToUnicode overlong = TextToUTF16(kUTF8, "\xC0\xAF");
    EXPECT_EQ(overlong.status, kTextMalformedInputErr);
}

TEST(Encodings, ChangeInfoKeepsOldMappingOnFailure)
{
    TextToUnicodeInfo info = nullptr;
    ASSERT_EQ(CreateTextToUnicodeInfoByEncoding(kTextEncodingMacRoman, &info), noErr);
    UnicodeMapping symbol { kUTF16, kTextEncodingMacSymbol, -1 };
    UnicodeMapping celtic { kUTF16, kTextEncodingMacCeltic, -1 };
    // The change works on the existing object, so the same info value stays valid for the
    // conversion below.
    EXPECT_EQ(ChangeTextToUnicodeInfo(info, &symbol), noErr);
    EXPECT_EQ(ChangeTextToUnicodeInfo(info, &celtic), kTextUnsupportedEncodingErr);
    ByteCount read = 0, len = 0;
    UniChar out[2];
    ASSERT_EQ(
        ConvertFromTextToUnicode(info, 1, "a", 0, 0, nullptr, nullptr, nullptr, 4, &read, &len, out), noErr);
    // The input byte 0x61 tells the mappings apart: Roman would give U+0061, Symbol gives alpha.
    EXPECT_EQ(out[0], 0x03B1); // still Symbol
    DisposeTextToUnicodeInfo(&info);
}

TEST(Encodings, PascalStringsConvertWithinTheirLengthLimit)
{
    TextToUnicodeInfo toU = nullptr;
    ASSERT_EQ(CreateTextToUnicodeInfoByEncoding(kTextEncodingMacRoman, &toU), noErr);
    // The first byte is the length, 3. It stands in its own literal because the A after it would
    // be read as another hex digit.
    const unsigned char p[] = "\x03"
                              "A\xDB\x0D";
    UniChar buf[8];
    ByteCount len = 0;
    EXPECT_EQ(ConvertFromPStringToUnicode(toU, p, sizeof buf, &len, buf), noErr);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf), len / 2), u"A\u20AC\r");
    // The terminating zero of the empty literal serves as a length byte of 0.
    const unsigned char empty[] = "";
    EXPECT_EQ(ConvertFromPStringToUnicode(toU, empty, sizeof buf, &len, buf), noErr);
    // len was 6 after the previous conversion, so 0 shows that an empty string still writes the
    // output length.
    EXPECT_EQ(len, 0u);
    DisposeTextToUnicodeInfo(&toU);

    UnicodeToTextInfo fromU = nullptr;
    ASSERT_EQ(CreateUnicodeToTextInfoByEncoding(kTextEncodingMacRoman, &fromU), noErr);
    std::u16string longText(300, u'x');
    longText[0] = u'\u4E2D';
    Str255 out;
    // This call takes no flags, yet fallbacks apply: the first character, which Roman lacks,
    // becomes '?'. The status reports that substitution, not the cut from 300 characters to 255.
    EXPECT_EQ(ConvertFromUnicodeToPString(fromU, ByteCount(longText.size() * 2),
                  reinterpret_cast<const UniChar*>(longText.data()), out),
        kTECUsedFallbacksStatus); // cut at 255, not an error
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], '?');
    DisposeUnicodeToTextInfo(&fromU);
}

// A run stores its start as a byte offset and its encoding; it extends to the start of the next
// run or to the end of bytes.
struct RunResult {
    OSStatus status = 0;
    ByteCount read = 0;
    std::string bytes;
    std::vector<TextEncodingRun> runs;
};

RunResult ToRuns(const std::u16string& text, OptionBits flags, ItemCount runCapacity = 32)
{
    UnicodeToTextRunInfo info = nullptr;
    RunResult r;
    r.status = CreateUnicodeToTextRunInfoByScriptCode(0, nullptr, &info);
    if (r.status != noErr)
        return r;
    std::string out(256, '\0');
    std::vector<TextEncodingRun> runs(runCapacity);
    ByteCount len = 0;
    ItemCount nRuns = 0;
    // The output capacity of 256 must match the size of the string created above. No offsets are
    // requested, hence the zero count and null pointers.
    r.status = ConvertFromUnicodeToTextRun(info, ByteCount(text.size() * 2),
        reinterpret_cast<const UniChar*>(text.data()), flags, 0, nullptr, nullptr, nullptr, 256, &r.read,
        &len, out.data(), runCapacity, &nRuns, runs.data());
    r.bytes = out.substr(0, len);
    // The run count has to stay within runCapacity even when the array fills up, or this copy
    // would read past the vector.
    r.runs.assign(runs.begin(), runs.begin() + nRuns);
    DisposeUnicodeToTextRunInfo(&info);
    return r;
}

TEST(Encodings, UnicodeSplitsIntoRunsOfEncodings)
{
    const OptionBits engine
        = kUnicodeUseFallbacksMask | kUnicodeKeepInfoMask | kUnicodeLooseMappingsMask | kUnicodeTextRunMask;
    RunResult two = ToRuns(u"abc \u03B1\u03B2", engine);
    EXPECT_EQ(two.status, noErr);
    EXPECT_EQ(two.bytes, "abc \xE1\xE2");
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.runs[0].offset, 0u);
    EXPECT_EQ(two.runs[0].textEncoding, kTextEncodingMacRoman);
    EXPECT_EQ(two.runs[1].offset, 4u);
    EXPECT_EQ(two.runs[1].textEncoding, kTextEncodingMacGreek);

    // Roman first for every character: a space between Greek words is Roman; keeping the
    // same encoding keeps the Greek run.
    EXPECT_EQ(ToRuns(u"\u03B1 \u03B2", engine).runs.size(), 3u);
    // The Greek encoding also holds the space, so the current run can go on through it: one run
    // where the call above gives three.
    RunResult same = ToRuns(u"\u03B1 \u03B2", engine | kUnicodeKeepSameEncodingMask);
    ASSERT_EQ(same.runs.size(), 1u);
    EXPECT_EQ(same.runs[0].textEncoding, kTextEncodingMacGreek);

    // The run array fills: the input read so far is reported.
    RunResult full = ToRuns(u"a\u03B1b", engine, 2);
    // The a and the alpha use up both runs, and b would need a third one for Roman. The stop comes
    // before b, so 2 units, 4 bytes, are read and their output stays usable.
    EXPECT_EQ(full.status, kTECArrayFullErr);
    EXPECT_EQ(full.read, 4u);
    EXPECT_EQ(full.bytes, "a\xE1");

    // A character no encoding holds becomes '?' in the current run.
    RunResult unknown = ToRuns(u"a\u4E2D", engine);
    EXPECT_EQ(unknown.status, kTECUsedFallbacksStatus);
    EXPECT_EQ(unknown.bytes, "a?");
    // The '?' is put into the Roman run already open for a, so a character without an encoding
    // does not start a run of its own.
    EXPECT_EQ(unknown.runs.size(), 1u);
    EXPECT_EQ(ToRuns(u"a\u4E2D", 0).status, kTECUnmappableElementErr);

    // Math signs go to Symbol.
    RunResult math = ToRuns(u"\u2200x", engine);
    // The for-all sign is byte 0x22 in Symbol, and x goes back to Roman, which makes the second
    // run.
    ASSERT_EQ(math.runs.size(), 2u);
    EXPECT_EQ(math.runs[0].textEncoding, kTextEncodingMacSymbol);
    EXPECT_EQ(math.bytes, "\x22x");
}

TEST(Encodings, EncodingFollowsScriptRegionAndFont)
{
    struct Case {
        ScriptCode script;
        RegionCode region;
        const char* font;
        TextEncodingBase expected;
    };
    // The font strings are Pascal strings, so the leading escape must equal the name's length. The
    // rows show what overrides the script: script 0 alone gives 0, region 21 turns it into 37, and
    // the symbol font, matched here in lower case, gives 33. An ordinary font such as Helvetica
    // leaves script 6 at 6.
    const Case cases[] = {
        { 0, kTextRegionDontCare, nullptr, 0 },
        { kTextScriptDontCare, kTextRegionDontCare, nullptr, 0 },
        { 0, kTextRegionDontCare, "\x06symbol", 33 },
        { 0, kTextRegionDontCare, "\x0DZapf Dingbats", 34 },
        { 32, kTextRegionDontCare, "\x05VT100", 252 },
        { 0, 21, nullptr, 37 },
        { 0, 24, nullptr, 35 },
        { 0, 0, nullptr, 0 },
        { 7, 62, nullptr, 152 },
        { 6, kTextRegionDontCare, "\x09Helvetica", 6 },
    };
    for (const Case& c : cases) {
        // The all-ones start value has a base that no row expects, so a call that left e unwritten
        // would fail the check.
        TextEncoding e = 0xFFFFFFFF;
        EXPECT_EQ(UpgradeScriptInfoToTextEncoding(c.script, kTextLanguageDontCare, c.region,
                      reinterpret_cast<ConstStr255Param>(c.font), &e),
            noErr);
        EXPECT_EQ(GetTextEncodingBase(e), c.expected) << c.script << "/" << c.region;
    }
    TextEncoding e;
    EXPECT_EQ(UpgradeScriptInfoToTextEncoding(99, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &e),
        paramErr);

    ScriptCode script = -1;
    Str255 font;
    EXPECT_EQ(RevertTextEncodingToScriptInfo(kTextEncodingMacSymbol, &script, nullptr, font), noErr);
    EXPECT_EQ(script, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(font + 1), font[0]), "Symbol");
    EXPECT_EQ(RevertTextEncodingToScriptInfo(kTextEncodingMacUkrainian, &script, nullptr, font), noErr);
    EXPECT_EQ(script, 7);
    // The buffer still held Symbol from the call before, so a zero length shows that the name is
    // cleared for an encoding without a font of its own.
    EXPECT_EQ(font[0], 0);
    EXPECT_EQ(RevertTextEncodingToScriptInfo(kTextEncodingMacGreek, &script, nullptr, nullptr), noErr);
    EXPECT_EQ(script, 6);
    // Unicode belongs to no single script, so there is nothing to revert to and the call reports
    // an error.
    EXPECT_EQ(RevertTextEncodingToScriptInfo(kUTF16, &script, nullptr, nullptr), paramErr);
}

TEST(Encodings, InfoReportsTheFallbackInterruptFeature)
{
    // The call allocates the record and the test owns it, so it must be released with
    // DisposeHandle. A handle is a pointer to a pointer, hence the double dereference.
    TECInfoHandle info = nullptr;
    ASSERT_EQ(TECGetInfo(&info), noErr);
    ASSERT_NE(info, nullptr);
    EXPECT_NE((**info).tecUnicodeConverterFeatures & kTECAddFallbackInterruptMask, 0u);
    DisposeHandle(reinterpret_cast<Handle>(info));
}

TEST(Encodings, ByteTablesForTheFontLayer)
{
    // The table is indexed by the byte value. The test does not free it, unlike the converter
    // objects.
    const uint16_t* symbol = qb::text::ByteToUnicodeTable(kTextEncodingMacSymbol);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol[0x70], 0x03C0); // pi
    // The marker for an undefined byte is 0xFFFF here, not the U+FFFD that a conversion with
    // fallbacks writes.
    EXPECT_EQ(symbol[0xFF], 0xFFFF); // undefined
    // Null comes back both for Unicode, which has no one-byte table, and for an unsupported
    // encoding, so callers must check before indexing.
    EXPECT_EQ(qb::text::ByteToUnicodeTable(kUTF16), nullptr);
    EXPECT_EQ(qb::text::ByteToUnicodeTable(kTextEncodingMacCeltic), nullptr);
}

} // namespace
