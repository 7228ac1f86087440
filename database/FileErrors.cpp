/*
 * Raises a failed call's errno as an OSErr, with ioErr replacing a mapping that yields noErr.
 */
#include "database/FileErrors.h"

#include "framework/Exceptions.h"
#include "platform/files/files.h"

void RaiseErrno(int err)
{
    OSErr e = qb::files::ErrnoToOSErr(err, true);
    RaiseError(e != noErr ? e : OSErr(ioErr));
}
