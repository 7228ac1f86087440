#include "rtf/rtf.h"

#include "rtf/rtf_error.h"
#include "rtf/rtf_guards.h"
#include "rtf/rtf_reader.h"
#include "rtf/rtf_streams.h"
#include "rtf/rtf_writer.h"
#include "textengine/display/redraw.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a body and turns what it throws into a status.
template <typename F> OSStatus Guarded(F&& body)
{
    try {
        return body();
    } catch (const RTFException& e) {
        return OSStatus(e.code());
    } catch (...) {
        return -1;
    }
}

} // namespace

OSStatus SteWriteRTFToHandle(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    return Guarded([&]() -> OSStatus {
        RTFHandleOutputStream out(h);
        RTFWriter writer(start, end, inst);
        writer.Write(out);
        return noErr;
    });
}

OSStatus SteWriteRTFToFile(SInt32 start, SInt32 end, const FSRef* file, SteInstance* inst)
{
    std::string path;
    if (OSStatus err = qb::files::PathOf(*file, path); err != noErr)
        return err;
    // The target is opened for writing first, as writing in place would be, so that a file that
    // may not be written is refused rather than replaced by the rename.
    int target = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (target < 0)
        return qb::files::ErrnoToOSErr(errno, true);
    close(target);
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return qb::files::ErrnoToOSErr(errno, true);
    // The new file keeps the old one's permissions (a new target gets the usual 0644).
    struct stat old { };
    fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return ioErr;
    }
    OSStatus status = Guarded([&]() -> OSStatus {
        RTFFileOutputStream out(f, 65536);
        RTFWriter writer(start, end, inst);
        writer.Write(out);
        out.Flush();
        return noErr;
    });
    if (std::fflush(f) != 0 && status == noErr)
        status = ioErr;
    if (std::fclose(f) != 0 && status == noErr)
        status = ioErr;
    if (status == noErr && std::rename(temp.c_str(), path.c_str()) != 0)
        status = ioErr;
    if (status != noErr)
        unlink(temp.c_str());
    return status;
}

OSStatus SteReadRTFFromHandle(
    SInt32 start, SInt32 end, Handle h, SteInstance* inst, const FSRef* attachmentFolder)
{
    SInt32 selStart = 0, selEnd = 0;
    SteGetSelection(&selStart, &selEnd, inst);
    if (start == -1)
        start = selStart;
    if (end == -1)
        end = selEnd;
    SteSetSelection(start, end, inst);
    SteGetSelection(&start, &end, inst);
    bool noRecalc = false;
    OSStatus status = noErr;
    {
        FeatureFlagRestorer quiet(inst, kSteFeatureNoRecalc, 1);
        noRecalc = quiet.saved();
        status = Guarded([&]() -> OSStatus {
            RTFReader reader(inst);
            if (attachmentFolder) {
                std::string folder;
                ThrowRTFError(qb::files::PathOf(*attachmentFolder, folder));
                reader.SetAttachmentFolder(folder);
            }
            RTFHandleInputStream in(h);
            ThrowRTFError(
                SteInsertFlavors(start, end, "", 0, kSteEncodingMultiRun, 2, 0, nullptr, nullptr, inst));
            try {
                reader.Parse(in);
            } catch (...) {
                // What was read before the failure is kept; the first failure is the one reported.
                try {
                    reader.Finish();
                } catch (...) {
                }
                throw;
            }
            reader.Finish();
            return noErr;
        });
        SInt32 newStart = 0, newEnd = 0;
        SteGetSelection(&newStart, &newEnd, inst);
        SteSetSelection(start, newEnd, inst);
    }
    if (!noRecalc) {
        // Laid out once for the whole insertion, and shown: the views have not drawn it yet.
        OSErr err = SteRecalc(inst);
        if (err == noErr)
            err = SteRedrawRange(start, inst->textLength, false, nullptr, inst);
        if (status == noErr)
            status = err;
    }
    return status;
}
