// Process queries. The only process this layer knows is ourselves, {0, kCurrentProcess}, an
// application ("APPL") with the signature "zMK7". When another program is in front,
// GetFrontProcess names it as kOtherProcess, about which nothing more is known.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

struct FSSpec;

struct ProcessInfoRec {
    UInt32 processInfoLength = 0; // set by the caller (any non-zero value)
    StringPtr processName = nullptr; // a Str31 of the caller's, or null
    ProcessSerialNumber processNumber;
    UInt32 processType = 0;
    OSType processSignature = 0;
    UInt32 processMode = 0;
    Ptr processLocation = nullptr;
    UInt32 processSize = 0;
    UInt32 processFreeMem = 0;
    ProcessSerialNumber processLauncher;
    UInt32 processLaunchDate = 0;
    UInt32 processActiveTime = 0;
    FSSpec* processAppSpec = nullptr; // left as it is
};
using ProcessInfoRecPtr = ProcessInfoRec*;

OSErr GetCurrentProcess(ProcessSerialNumber* psn);
OSErr GetFrontProcess(ProcessSerialNumber* psn);
// Both {0, kCurrentProcess} and our own number name us.
OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result);
// From {0, kNoProcess}: us; after us: procNotFound (and {0, 0}).
OSErr GetNextProcess(ProcessSerialNumber* psn);
// procNotFound for anything but us. The name is cut to 31 bytes.
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
// Brings our windows to the front; procNotFound for another process.
OSErr SetFrontProcess(const ProcessSerialNumber* psn);
// Runs the exit handler (the application's exit steps), then ends the process.
[[noreturn]] void ExitToShell();

namespace qb::process {

constexpr OSType kApplicationType = FourCC("APPL");
constexpr OSType kApplicationSignature = FourCC("zMK7");
constexpr ProcessSerialNumber kOwnProcess { 0, kCurrentProcess };
constexpr ProcessSerialNumber kOtherProcess { 0, 3 };

// Hooks for the window layer: whether one of our windows is active (default: true), and how
// to bring them to the front (default: nothing to do).
using FrontQuery = bool (*)();
using BringToFront = OSErr (*)();
void SetFrontQuery(FrontQuery query);
void SetBringToFront(BringToFront bring);
// What ExitToShell runs before the process ends (the application's exit steps).
using ExitHandler = void (*)();
void SetExitHandler(ExitHandler handler);

} // namespace qb::process
