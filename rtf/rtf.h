// RTF entry points beside the engine's own interface: a range of an instance written as RTF
// into a handle or a file, and RTF read from a handle into a range. Each returns 0 or an error
// code (an RTF error of rtf_error.h, an operating-system error, or -1 for anything else). The
// status is 32 bits wide because the RTF error codes do not fit in 16.
#pragma once

#include "platform/files/files.h"
#include "textengine/textengine.h"

// A start or end of -1 means the selection's.
OSStatus SteWriteRTFToHandle(SInt32 start, SInt32 end, Handle h, SteInstance* inst);
// Writes a temporary file beside the target and renames it over the target only when the RTF
// is complete, so a failure leaves the old file as it was.
OSStatus SteWriteRTFToFile(SInt32 start, SInt32 end, const FSRef* file, SteInstance* inst);
// Replaces the range by the RTF in the handle; the imported text becomes the selection.
// Pictures of an RTFD package are looked up in the attachment folder when one is given.
OSStatus SteReadRTFFromHandle(
    SInt32 start, SInt32 end, Handle h, SteInstance* inst, const FSRef* attachmentFolder);
