// Reading "snd " resources and the shared sound channel.
#include "textengine/ste_sound.h"

#include "textengine/objects.h"

#include "platform/base/byteio.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"

namespace {

// Finds sampled sounds in "snd " resources and keeps the state of one shared channel. StePlaySound
// locks the object's data, lets SteParseSound walk the command list to a sample header, which
// ParseHeader checks against the resource size, and then records the object and how long it lasts.
// SteSoundIdle has to be called repeatedly, since it ends a sound whose time is up and closes the
// channel.
constexpr UInt16 kSoundCmd = 80;
constexpr UInt16 kBufferCmd = 81;
constexpr UInt16 kDataOffsetFlag = 0x8000;
constexpr UInt8 kStandardHeader = 0x00;
constexpr UInt8 kExtendedHeader = 0xFF;

struct Channel {
    bool open = false;
    // Not owned. The object's data handle stays locked for as long as it is set here.
    SteObject* playing = nullptr;
    UInt32 startTick = 0;
    UInt32 durationTicks = 0;
};

Channel& TheChannel()
{
    static Channel channel;
    return channel;
}

bool ParseHeader(const UInt8* data, size_t size, size_t at, SteSampledSound* out)
{
    if (at >= size)
        return false;
    qb::ByteReader r(data + at, size - at);
    r.u32();   // sample pointer, 0 in a resource
    UInt32 lengthOrChannels = r.u32();
    UInt32 rate = r.u32();
    r.u32();   // loop start
    r.u32();   // loop end
    UInt8 encode = r.u8();
    r.u8();    // base frequency
    if (!r.ok() || rate == 0)
        return false;
    SteSampledSound s;
    s.sampleRate = rate;
    if (encode == kStandardHeader) {
        s.channels = 1;
        s.sampleBits = 8;
        s.frames = SInt32(lengthOrChannels);
        // The fields read so far take 22 bytes, so a header at 14 puts the first sample at 36.
        s.dataOffset = at + r.pos();
    } else if (encode == kExtendedHeader) {
        UInt32 frames = r.u32();
        r.skip(10 + 4 + 4 + 4);   // AIFF rate, marker, instrument and recording chunks
        UInt16 bits = r.u16();
        r.skip(2 + 4 + 4 + 4);
        if (!r.ok() || lengthOrChannels < 1 || lengthOrChannels > 2 || (bits != 8 && bits != 16))
            return false;
        s.channels = SInt32(lengthOrChannels);
        s.sampleBits = bits;
        s.frames = SInt32(frames);
        // The extended header takes 64 bytes: 22 + 4 + 22 + 2 + 14.
        s.dataOffset = at + r.pos();
    } else {
        return false;   // compressed or unknown
    }
    // A count of 0x80000000 or more has turned negative in the cast.
    if (s.frames < 0)
        return false;
    // Two 16-bit channels can need almost 2^33 bytes, hence the 64-bit product. Testing dataOffset
    // first keeps the subtraction below from wrapping.
    UInt64 bytes = UInt64(UInt32(s.frames)) * UInt64(s.channels) * UInt64(s.sampleBits / 8);
    if (s.dataOffset > size || bytes > size - s.dataOffset)
        return false;
    *out = s;
    return true;
}

} // namespace

bool SteParseSound(const UInt8* data, size_t size, SteSampledSound* out)
{
    if (!data)
        return false;
    qb::ByteReader r(data, size);
    SInt16 format = r.s16();
    if (format == 1) {
        SInt16 formats = r.s16();
        if (formats < 0 || !r.skip(size_t(formats) * 6))
            return false;
    } else if (format == 2) {
        r.s16();   // reference count
    } else {
        return false;
    }
    SInt16 commands = r.s16();
    if (!r.ok() || commands < 0)
        return false;
    for (SInt16 i = 0; i < commands; ++i) {
        UInt16 cmd = r.u16();
        r.s16();
        UInt32 param2 = r.u32();
        if (!r.ok())
            return false;
        // The high bit marks param2 as an offset from the start of the resource, so 0x8051 is
        // kBufferCmd with an offset. The first such command decides the result; later ones are not
        // tried.
        if ((cmd & kDataOffsetFlag) && ((cmd & ~kDataOffsetFlag) == kSoundCmd || (cmd & ~kDataOffsetFlag) == kBufferCmd))
            return ParseHeader(data, size, size_t(param2), out);
    }
    return false;
}

bool StePlaySound(SteObject* object)
{
    Channel& c = TheChannel();
    if (!object || !object->data)
        return false;
    SteSampledSound s;
    HLock(object->data);
    bool ok = SteParseSound(reinterpret_cast<const UInt8*>(*object->data), size_t(GetHandleSize(object->data)), &s);
    if (!ok) {
        HUnlock(object->data);
        return false;
    }
    // Stopping another object releases its lock. The same object keeps its lock and starts over.
    if (c.playing && c.playing != object)
        SteStopSound(c.playing);
    c.open = true;
    c.playing = object;
    c.startTick = TickCount();
    UInt32 rate = s.sampleRate >> 16;
    // Ticks are sixtieths of a second: 11025 frames at 22050 last 30. A rate below one sample per
    // second gives 0, and the next idle call ends the sound.
    c.durationTicks = rate ? UInt32(UInt64(UInt32(s.frames)) * 60 / rate) : 0;
    return true;   // the data stays locked while it plays
}

void SteStopSound(SteObject* object)
{
    Channel& c = TheChannel();
    if (!c.playing || (object && object != c.playing))
        return;
    if (c.playing->data)
        HUnlock(c.playing->data);
    c.playing = nullptr;
}

SteObject* StePlayingSound() { return TheChannel().playing; }

void SteSoundIdle()
{
    Channel& c = TheChannel();
    // Unsigned subtraction gives the elapsed ticks even when the tick counter has wrapped.
    if (c.playing && TickCount() - c.startTick >= c.durationTicks)
        SteStopSound(c.playing);
    if (!c.playing)
        c.open = false;
}

bool SteSoundChannelOpen() { return TheChannel().open; }
