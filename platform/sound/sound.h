// Sound: the system beep, and the Sound Manager calls that play "snd " resources.
//
// "snd " data (format 1 or 2) is decoded here (sndformat.h): the first sound or buffer command
// whose header lies in the resource; standard and extended sampled-sound headers with 8-bit
// unsigned or 16-bit signed big-endian samples. Compressed headers are not supported: such a
// sound plays silently. A channel plays one sound at a time through GStreamer (headless: into
// a sink that discards it, as fast as it can).
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <string>

enum : OSErr {
    noHardwareErr = -200,
    notEnoughHardwareErr = -201,
    badChannel = -205,
    badFormat = -206,
};

enum : short { sampledSynth = 5 };

enum : unsigned short {
    nullCmd = 0,
    quietCmd = 3,
    flushCmd = 4,
    callBackCmd = 13,
    soundCmd = 80,
    bufferCmd = 81,
    dataPointerFlag = 0x8000,
};

struct SndCommand {
    unsigned short cmd = 0;
    short param1 = 0;
    long param2 = 0;
};

struct SndChannel;
using SndChannelPtr = SndChannel*;
using SndCallBackProcPtr = void (*)(SndChannelPtr chan, SndCommand* cmd);
using SndCallBackUPP = SndCallBackProcPtr;

struct SndChannel {
    SndChannelPtr nextChan = nullptr;
    void* firstMod = nullptr;
    SndCallBackUPP callBack = nullptr;
    long userInfo = 0;
    struct Player* player = nullptr; // ours
};

struct SndListResource;
using SndListPtr = SndListResource*;
using SndListHandle = SndListResource**;

struct SCStatus {
    UInt32 scStartTime = 0;
    UInt32 scEndTime = 0;
    UInt32 scCurrentTime = 0;
    Boolean scChannelBusy = false;
    Boolean scChannelDisposed = false;
    Boolean scChannelPaused = false;
    Boolean scUnused = false;
    UInt32 scChannelAttributes = 0;
    long scCPULoad = 0;
};
using SCStatusPtr = SCStatus*;

void SysBeep(short duration);

// *chan null: a channel is made (and owned by the caller until SndDisposeChannel).
OSErr SndNewChannel(SndChannelPtr* chan, short synth, long init, SndCallBackUPP userRoutine);
OSErr SndDisposeChannel(SndChannelPtr chan, Boolean quietNow);
// Stops what the channel plays and starts the sound. A null channel plays synchronously.
// badFormat for data that is not a sound we can read.
OSErr SndPlay(SndChannelPtr chan, SndListHandle sndHandle, Boolean async);
// quietCmd and flushCmd stop the sound; other commands are accepted and ignored.
OSErr SndDoImmediate(SndChannelPtr chan, const SndCommand* cmd);
OSErr SndDoCommand(SndChannelPtr chan, const SndCommand* cmd, Boolean noWait);
// scChannelBusy: a sound is still playing.
OSErr SndChannelStatus(SndChannelPtr chan, short theLength, SCStatusPtr theStatus);
