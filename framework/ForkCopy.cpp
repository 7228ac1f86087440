#include "framework/ForkCopy.h"

#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"

#include <algorithm>

void CopyForkData(short sourceFork, short destinationFork)
{
    RaiseOnOSErr(SetFPos(sourceFork, fsFromStart, 0));
    RaiseOnOSErr(SetFPos(destinationFork, fsFromStart, 0));
    long length = 0;
    RaiseOnOSErr(GetEOF(sourceFork, &length));
    if (length > 0) {
        long largest = long(MaxBlock());
        long limit = largest / 4 * 3;
        long size = 512;
        while (size < limit && size < length)
            size *= 2;
        if (size > limit)
            size = limit;
        if (size < 512)
            size = 512;
        Ptr buffer = NewPtr(size);
        if (!buffer)
            RaiseError(memFullErr);
        try {
            long position = 0;
            while (position < length) {
                long count = std::min(size, length - position);
                OSErr err = FSRead(sourceFork, &count, buffer);
                if (err != noErr && err != eofErr)
                    RaiseError(err);
                if (count <= 0)
                    break;
                RaiseOnOSErr(FSWrite(destinationFork, &count, buffer));
                position += count;
            }
        } catch (...) {
            DisposePtr(buffer);
            throw;
        }
        DisposePtr(buffer);
    }
    // The destination ends where the source does, also for an empty source.
    RaiseOnOSErr(SetEOF(destinationFork, length));
}
