// "snd " decoding byte by byte, channels on the headless backend, the beep, and media probes.
#include "platform/sound/probes.h"
#include "platform/sound/sndformat.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_headless.h"

#include "platform/backend/headless.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Resource data is big-endian, so the high byte goes first: 0x8051 becomes 0x80, 0x51.
void U16(Bytes& b, uint16_t v) { b.insert(b.end(), { uint8_t(v >> 8), uint8_t(v) }); }
void U32(Bytes& b, uint32_t v)
{
    U16(b, uint16_t(v >> 16));
    U16(b, uint16_t(v));
}

// Format 1, one sampled synth, one buffer command pointing at a standard header (offset 20).
Bytes StandardSound()
{
    // The fields start at these offsets: format 0, synth count 2, synth 4, its options 6, command
    // count 10, command 12, its parameters 14 and 16. The damage test patches bytes by these
    // numbers, so a change of layout here must be carried over there.
    Bytes b;
    U16(b, 1);
    U16(b, 1);
    U16(b, 5);
    U32(b, 0x80);
    U16(b, 1);
    // The high bit says that the last parameter is an offset into the resource and not a pointer.
    U16(b, 0x8000 | 81);
    U16(b, 0);
    U32(b, 20);
    // The header must begin exactly where the command's offset says.
    EXPECT_EQ(b.size(), 20u);
    U32(b, 0); // samples follow
    U32(b, 4); // length
    U32(b, 0x56EE8BA3); // 22254.54 Hz
    U32(b, 0);
    U32(b, 0);
    b.push_back(0x00); // standard
    b.push_back(60);
    // Unsigned 8-bit samples, with 0x80 as silence.
    b.insert(b.end(), { 0x80, 0xFF, 0x00, 0x40 });
    return b;
}

// Format 2, one sound command pointing at an extended header (offset 14): 16-bit stereo.
Bytes ExtendedSound(uint8_t encoding = 0xFF)
{
    // The command sits at offset 6 and its offset parameter at 10. Within the 64-byte header the
    // channels are at 4, the encoding at 20, the frames at 22 and the sample size at 48.
    Bytes b;
    U16(b, 2);
    U16(b, 0);
    U16(b, 1);
    U16(b, 0x8000 | 80);
    U16(b, 0);
    U32(b, 14);
    U32(b, 0);
    U32(b, 2); // channels
    // A 16.16 fixed-point rate. The unsigned literal is needed because 44100 shifted by 16 does
    // not fit a signed 32-bit int.
    U32(b, 44100u << 16);
    U32(b, 0);
    U32(b, 0);
    b.push_back(encoding);
    b.push_back(60);
    U32(b, 2); // frames
    b.insert(b.end(), 10, 0); // AIFF rate
    U32(b, 0);
    U32(b, 0);
    U32(b, 0);
    U16(b, 16); // sample size
    U16(b, 0);
    U32(b, 0);
    U32(b, 0);
    U32(b, 0);
    EXPECT_EQ(b.size(), 14u + 64u);
    // Two frames of two channels with two bytes each, left and right in turn: 1, -1, then 32767,
    // -32768.
    b.insert(b.end(), { 0x00, 0x01, 0xFF, 0xFF, 0x7F, 0xFF, 0x80, 0x00 });
    return b;
}

TEST(SndFormat, StandardAndExtendedHeaders)
{
    qb::sound::Decoded d;
    Bytes s = StandardSound();
    ASSERT_EQ(qb::sound::DecodeSnd(s.data(), s.size(), d), noErr);
    // The fixed-point rate is rounded to the nearest whole number, not cut to 22254.
    EXPECT_EQ(d.rate, 22255);
    EXPECT_EQ(d.channels, 1);
    // An 8-bit sample becomes (byte - 128) * 256: 0xFF gives 127 * 256 = 32512 and 0x40 gives -64
    // * 256 = -16384.
    EXPECT_EQ(d.samples, (std::vector<int16_t> { 0, 32512, -32768, -16384 }));

    Bytes e = ExtendedSound();
    ASSERT_EQ(qb::sound::DecodeSnd(e.data(), e.size(), d), noErr);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.Frames(), 2u);
    EXPECT_EQ(d.samples, (std::vector<int16_t> { 1, -1, 32767, -32768 }));

    Bytes c = ExtendedSound(0xFE);
    // A compressed sound is accepted but not decoded. d still held the four stereo samples, so the
    // empty list also shows that a new decode clears the old result.
    ASSERT_EQ(qb::sound::DecodeSnd(c.data(), c.size(), d), noErr);
    EXPECT_TRUE(d.compressed);
    EXPECT_TRUE(d.samples.empty());
}

TEST(SndFormat, DamagedSoundsAreBadFormat)
{
    Bytes s = StandardSound(), e = ExtendedSound();
    qb::sound::Decoded d;
    // Cuts the sound at each length from 0 to one byte short; even a missing last sample byte has
    // to be noticed.
    for (size_t n = 0; n < s.size(); ++n)
        EXPECT_EQ(qb::sound::DecodeSnd(s.data(), n, d), badFormat) << n;
    for (size_t n = 0; n < e.size(); ++n)
        EXPECT_EQ(qb::sound::DecodeSnd(e.data(), n, d), badFormat) << n;
    // Takes the bytes by value, so s and e stay intact for the next case. The pairs are offset and
    // new value.
    auto set = [](Bytes b, std::initializer_list<std::pair<size_t, uint8_t>> changes) {
        for (auto [at, v] : changes)
            if (at < b.size())
                b.data()[at] = v;
        return b;
    };
    // Each case damages one field. Clearing byte 12 drops the offset bit but keeps command 81,
    // while clearing 12 and 13 leaves no sound command. 0xFF at 18 turns the offset 20 into
    // 0xFF14, or 65300. Nine samples are claimed where 4 bytes follow, and three stereo frames
    // would need 12 bytes where there are 8.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "format 3", set(s, { { 1, 3 } }) },
        { "too many synths", set(s, { { 3, 200 } }) },
        { "no sound command", set(s, { { 12, 0 }, { 13, 0 } }) },
        { "a pointer, not an offset", set(s, { { 12, 0 } }) },
        { "header past the end", set(s, { { 18, 0xFF } }) },
        { "samples not in the resource", set(s, { { 23, 1 } }) },
        { "more samples than bytes", set(s, { { 27, 9 } }) },
        { "zero rate", set(s, { { 28, 0 }, { 29, 0 }, { 30, 0 }, { 31, 0 } }) },
        { "unknown encoding", set(s, { { 40, 1 } }) },
        { "no channels", set(e, { { 21, 0 } }) },
        { "nine channels", set(e, { { 21, 9 } }) },
        { "12-bit samples", set(e, { { 14 + 49, 12 } }) },
        { "more frames than bytes", set(e, { { 14 + 25, 3 } }) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qb::sound::DecodeSnd(c.bytes.data(), c.bytes.size(), d), badFormat) << c.what;
}

// Copies the bytes into a new handle, which the caller disposes of.
SndListHandle HandleOf(const Bytes& b)
{
    Handle h = NewHandle(Size(b.size()));
    std::memcpy(*h, b.data(), b.size());
    return reinterpret_cast<SndListHandle>(h);
}

bool Busy(SndChannelPtr chan)
{
    SCStatus status;
    EXPECT_EQ(SndChannelStatus(chan, sizeof status, &status), noErr);
    return status.scChannelBusy;
}

TEST(Sound, ChannelPlaysAndStops)
{
    // The played sounds are counted at the end, so those of earlier tests must be gone.
    qb::headless::ResetSounds();
    SndChannelPtr chan = nullptr;
    ASSERT_EQ(SndNewChannel(&chan, sampledSynth, 0, nullptr), noErr);
    SndListHandle e = HandleOf(ExtendedSound());
    ASSERT_EQ(SndPlay(chan, e, true), noErr);
    // The discarding sink plays as fast as it can: the channel soon says it is done.
    gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    // An asynchronous play returns before the sound is over, so its end is polled for, with 5
    // seconds as the limit.
    while (Busy(chan) && g_get_monotonic_time() < end)
        g_usleep(1000);
    EXPECT_FALSE(Busy(chan));

    ASSERT_EQ(SndPlay(chan, e, true), noErr);
    SndCommand quiet;
    quiet.cmd = quietCmd;
    // The quiet command acts at once: the channel has to be idle on the very next check, without a
    // wait.
    ASSERT_EQ(SndDoImmediate(chan, &quiet), noErr);
    EXPECT_FALSE(Busy(chan));

    SndListHandle c = HandleOf(ExtendedSound(0xFE));
    EXPECT_EQ(SndPlay(chan, c, true), noErr); // silent
    EXPECT_FALSE(Busy(chan));
    // Format 9 with nothing after it, which fails in decoding and so reaches no sink.
    SndListHandle bad = HandleOf(Bytes { 0, 9 });
    EXPECT_EQ(SndPlay(chan, bad, true), badFormat);
    EXPECT_EQ(SndPlay(nullptr, e, false), noErr); // synchronous, on a channel of its own

    auto played = qb::headless::PlayedSounds();
    // Two stereo plays, the silent compressed one at index 2 and the synchronous one. The damaged
    // sound is not among them.
    ASSERT_EQ(played.size(), 4u);
    EXPECT_EQ(played[0].rate, 44100);
    EXPECT_EQ(played[0].channels, 2);
    EXPECT_EQ(played[0].frames, 2u);
    EXPECT_TRUE(played[2].compressed);
    EXPECT_EQ(SndDisposeChannel(chan, true), noErr);
    for (SndListHandle h : { e, c, bad })
        DisposeHandle(reinterpret_cast<Handle>(h));
}

TEST(Sound, BeepGoesToTheBackend)
{
    // The count runs on through the process, so the test compares the difference. The duration
    // does not matter: 1 and 3 add one beep each.
    int before = qb::headless::BeepCount();
    SysBeep(1);
    SysBeep(3);
    EXPECT_EQ(qb::headless::BeepCount(), before + 2);
}

class Probes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Made()); }
    // Members are initialized in the order of declaration, so folder must stay above dir, which
    // asks it for its path.
    qb::test::TempFolder folder { "probe" };
    std::string dir = folder.Path();
};

TEST_F(Probes, PicturesMoviesAndNeither)
{
    // A WAV file: RIFF header, fmt chunk (PCM, mono, 8000 Hz, 16-bit), a second of silence.
    Bytes wav { 'R', 'I', 'F', 'F' };
    auto le32 = [&](uint32_t v) {
        wav.insert(wav.end(), { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) });
    };
    auto le16 = [&](uint16_t v) { wav.insert(wav.end(), { uint8_t(v), uint8_t(v >> 8) }); };
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    le32(36 + 16000);
    wav.insert(wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    // Bytes per second: 8000 samples of one channel and 2 bytes. The 16000 data bytes below
    // therefore last one second.
    le32(16000);
    le16(2);
    le16(16);
    wav.insert(wav.end(), { 'd', 'a', 't', 'a' });
    le32(16000);
    wav.insert(wav.end(), 16000, 0);
    std::string sound = dir + "/tone.wav";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is probed.
    std::ofstream(sound, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));

    std::string picture = dir + "/dot.png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    ASSERT_EQ(cairo_surface_write_to_png(s, picture.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    std::string text = dir + "/words.txt";
    std::ofstream(text) << "just words\n";

    qb::media::MovieInfo info;
    EXPECT_TRUE(qb::media::ProbeMovie(sound, &info));
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    EXPECT_NEAR(info.seconds, 1.0, 0.05);
    EXPECT_FALSE(qb::media::IsPictureFile(sound));

    EXPECT_TRUE(qb::media::IsPictureFile(picture));
    // The two probes exclude each other: a still picture does not count as a movie.
    EXPECT_FALSE(qb::media::ProbeMovie(picture));

    // Plain text, a missing file and a folder must all give a quiet false from both probes.
    for (const std::string& p : { text, dir + "/missing", dir }) {
        EXPECT_FALSE(qb::media::IsPictureFile(p)) << p;
        EXPECT_FALSE(qb::media::ProbeMovie(p)) << p;
    }
}

} // namespace
