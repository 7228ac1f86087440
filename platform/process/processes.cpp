/*
 * Answers process queries for a world holding just this program, plus a nameless other process
 * that can be in front. Queries compare serial numbers with our own and fill in fixed answers.
 * What depends on windows or on the application's shutdown goes through three hooks, kept in
 * file-level pointers and installed by the setters at the end. Exceptions from a hook are caught
 * here and do not reach the caller.
 */
#include "platform/process/processes.h"

#include "platform/text/utf.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

qb::process::FrontQuery gFrontQuery = nullptr;
qb::process::BringToFront gBringToFront = nullptr;
qb::process::ExitHandler gExitHandler = nullptr;

bool IsUs(const ProcessSerialNumber& p) { return p.highLongOfPSN == 0 && p.lowLongOfPSN == kCurrentProcess; }

bool WeAreInFront()
{
    // Without a hook, or when it throws, we count as being in front.
    if (!gFrontQuery)
        return true;
    try {
        return gFrontQuery();
    } catch (...) {
        return true;
    }
}

} // namespace

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = qb::process::kOwnProcess;
    return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = WeAreInFront() ? qb::process::kOwnProcess : qb::process::kOtherProcess;
    return noErr;
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result)
{
    if (!psn1 || !psn2 || !result)
        return paramErr;
    *result = psn1->highLongOfPSN == psn2->highLongOfPSN && psn1->lowLongOfPSN == psn2->lowLongOfPSN;
    return noErr;
}

OSErr GetNextProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    // Only the start value {0, kNoProcess} yields a process. Any other value ends the walk and
    // resets the number, so calling again after procNotFound starts over.
    if (psn->highLongOfPSN == 0 && psn->lowLongOfPSN == kNoProcess) {
        *psn = qb::process::kOwnProcess;
        return noErr;
    }
    *psn = ProcessSerialNumber { 0, kNoProcess };
    return procNotFound;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info)
{
    if (!psn || !info || info->processInfoLength == 0)
        return paramErr;
    if (!IsUs(*psn))
        return procNotFound;
    if (info->processName) {
        const char* name = g_get_application_name();
        std::string roman = qb::text::UTF8ToRoman(name && *name ? name : "Quillbox");
        // A Str31 is a length byte and up to 31 characters, so the caller's buffer needs 32 bytes.
        // "Quillbox" is stored as 8 followed by its eight letters.
        size_t n = std::min<size_t>(roman.size(), 31);
        info->processName[0] = uint8_t(n);
        std::memcpy(info->processName + 1, roman.data(), n);
    }
    info->processNumber = qb::process::kOwnProcess;
    info->processType = qb::process::kApplicationType;
    info->processSignature = qb::process::kApplicationSignature;
    info->processMode = 0;
    info->processLocation = nullptr;
    info->processSize = 0;
    info->processFreeMem = 0;
    info->processLauncher = ProcessSerialNumber { 0, kNoProcess };
    info->processLaunchDate = 0;
    info->processActiveTime = 0;
    return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    if (!IsUs(*psn))
        return procNotFound;
    // With no hook there is nothing to raise, and the call still succeeds.
    if (!gBringToFront)
        return noErr;
    try {
        return gBringToFront();
    } catch (...) {
        return paramErr;
    }
}

void ExitToShell()
{
    // The handler may throw without stopping the exit: the exception is swallowed and std::exit
    // still runs.
    if (gExitHandler) {
        qb::process::ExitHandler handler = gExitHandler;
        gExitHandler = nullptr; // a second call from inside the handler only ends the process
        try {
            handler();
        } catch (...) {
        }
    }
    std::exit(0);
}

namespace qb::process {

void SetFrontQuery(FrontQuery query) { gFrontQuery = query; }

void SetBringToFront(BringToFront bring) { gBringToFront = bring; }

void SetExitHandler(ExitHandler handler) { gExitHandler = handler; }

} // namespace qb::process
