// "snd " resources to 16-bit samples (layout in sndformat.h). Every count and offset is
// checked against the resource.
#include "platform/sound/sndformat.h"

#include "platform/base/byteio.h"
#include "platform/sound/sound.h"

#include <algorithm>
#include <cmath>

namespace qb::sound {

namespace {

// Finds the sound header that a resource's command list points to and turns the samples behind it
// into interleaved 16-bit values. DecodeSnd steps over the format-specific start, HeaderOffset
// searches the commands, and a second reader then follows the offset. A compressed sound succeeds
// with its rate and channels but no samples.
constexpr size_t kStandardHeader = 22;
constexpr size_t kExtendedHeader = 64;
constexpr uint8_t kStandard = 0x00, kExtended = 0xFF, kCompressed = 0xFE;
constexpr int kMaxChannels = 8;

// The offset of the first sound header a command names.
bool HeaderOffset(ByteReader& r, uint32_t& offset)
{
    uint16_t count = r.u16();
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        uint16_t cmd = r.u16();
        r.s16();
        uint32_t param2 = r.u32();
        // The flag is masked off to compare the bare command: 0x8051 becomes 0x51, which is 81,
        // bufferCmd.
        uint16_t base = cmd & ~uint16_t(dataPointerFlag);
        if ((base == bufferCmd || base == soundCmd) && r.ok()) {
            if (!(cmd & dataPointerFlag))
                return false; // a pointer into memory: nothing stored to play
            offset = param2;
            return true;
        }
    }
    return false;
}

} // namespace

OSErr DecodeSnd(const uint8_t* data, size_t size, Decoded& out)
{
    out = Decoded {};
    if (!data)
        return badFormat;
    ByteReader r(data, size);
    uint16_t format = r.u16();
    if (format == 1) {
        uint16_t synths = r.u16();
        if (!r.skip(size_t(synths) * 6))
            return badFormat;
    } else if (format == 2) {
        r.u16(); // reference count
    } else {
        return badFormat;
    }
    uint32_t offset = 0;
    if (!HeaderOffset(r, offset) || !r.ok())
        return badFormat;
    // The offset counts from the start of the resource, so a fresh reader is used instead of the
    // one standing in the command list.
    ByteReader h(data, size);
    if (!h.seek(offset))
        return badFormat;
    uint32_t samplePtr = h.u32();
    uint32_t lengthOrChannels = h.u32();
    uint32_t rate = h.u32();
    h.u32(); // loop start
    h.u32(); // loop end
    uint8_t encoding = h.u8();
    h.u8(); // base note
    if (!h.ok() || samplePtr != 0)
        return badFormat;
    double hz = double(rate) / 65536.0;
    // The rate is 16.16 fixed point: 0x56EE8BA3 is about 22254.55 and rounds to 22255.
    out.rate = int(std::lround(hz));
    if (out.rate < 1 || out.rate > 384000)
        return badFormat;

    if (encoding == kCompressed) {
        out.compressed = true;
        // Nothing is decoded here, so an odd channel count is forced into 1 to 8 rather than
        // refused.
        out.channels = int(std::clamp<uint32_t>(lengthOrChannels, 1, kMaxChannels));
        return noErr;
    }
    size_t frames = 0;
    int bits = 8;
    if (encoding == kStandard) {
        out.channels = 1;
        frames = lengthOrChannels;
    } else if (encoding == kExtended) {
        if (lengthOrChannels < 1 || lengthOrChannels > kMaxChannels)
            return badFormat;
        out.channels = int(lengthOrChannels);
        frames = h.u32();
        // Skips the AIFF rate and three longs, from byte 26 to byte 48, where the sample size
        // stands.
        h.skip(10 + 4 + 4 + 4);
        bits = h.u16();
        if (!h.ok() || (bits != 8 && bits != 16) || !h.seek(offset + kExtendedHeader))
            return badFormat;
    } else {
        return badFormat;
    }
    if (encoding == kStandard && !h.seek(offset + kStandardHeader))
        return badFormat;
    size_t bytesPerFrame = size_t(out.channels) * size_t(bits / 8);
    // Dividing avoids an overflowing product, and testing before the resize keeps a false count
    // from causing a huge allocation. With 100 bytes left and 4 per frame, at most 25 frames pass.
    if (frames > h.remaining() / bytesPerFrame)
        return badFormat;
    out.samples.resize(frames * size_t(out.channels));
    // Unsigned 8-bit samples are centred on 128 and then scaled: 0 gives -32768, 128 gives 0 and
    // 255 gives 32512.
    for (int16_t& s : out.samples)
        s = bits == 8 ? int16_t((int(h.u8()) - 128) << 8) : h.s16();
    return h.ok() ? OSErr(noErr) : OSErr(badFormat);
}

} // namespace qb::sound
