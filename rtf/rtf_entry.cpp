/*
 * Writes a range of an instance as RTF into a handle or a file. Both routes run an RTFWriter over
 * an output stream inside Guarded, which turns exceptions into return values. The file route fills
 * a temporary file and renames it over the target as its last step.
 */
#include "rtf/rtf.h"

#include "rtf/rtf_error.h"
#include "rtf/rtf_streams.h"
#include "rtf/rtf_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs a body and turns what it throws into a status.
template <typename F> OSErr Guarded(F&& body)
{
    try {
        return body();
    } catch (const RTFException& e) {
        return OSErr(e.code());
    } catch (...) {
        return -1;
    }
}

} // namespace

OSErr SteWriteRTFToHandle(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    return Guarded([&]() -> OSErr {
        RTFHandleOutputStream out(h);
        RTFWriter writer(start, end, inst);
        writer.Write(out);
        return noErr;
    });
}

OSErr SteWriteRTFToFile(SInt32 start, SInt32 end, const FSRef* file, SteInstance* inst)
{
    std::string path;
    if (OSErr err = qb::files::PathOf(*file, path); err != noErr)
        return err;
    // The temporary sits in the target's directory, so the rename stays within one file system.
    // mkstemp overwrites the six X's in place, after which temp holds the real name.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return ioErr;
    // The new file keeps the old one's permissions (a new target gets the usual 0644).
    struct stat old { };
    fchmod(fd, stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return ioErr;
    }
    OSErr status = Guarded([&]() -> OSErr {
        RTFFileOutputStream out(f, 65536);
        RTFWriter writer(start, end, inst);
        writer.Write(out);
        out.Flush();
        return noErr;
    });
    // Buffered data may fail to reach the file only here or at the close, so both results count.
    // An earlier failure keeps its own code.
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
