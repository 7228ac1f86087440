/*
 * Turns control words, numbers and hex digits into plain byte writes for a handle or a buffered
 * file, and reads bytes back from a handle. The Put helpers all end in the virtual Write, so a
 * sink supplies just that, or WriteBlock behind the shared buffer. Buffered bytes reach the file
 * when the buffer fills or on Flush, so Flush must follow the last write.
 */
#include "rtf/rtf_streams.h"

#include "rtf/rtf_error.h"
#include "rtf/rtf_guards.h"

#include "platform/memory/memory.h"

#include <cerrno>
#include <cstring>

void RTFOutputStream::PutString(const char* s) { Write(s, SInt32(std::strlen(s))); }

void RTFOutputStream::PutControlWord(const char* word)
{
    PutChar('\\');
    PutString(word);
}

void RTFOutputStream::PutHexByte(UInt8 b)
{
    static const char kDigits[] = "0123456789abcdef";
    char two[2] = { kDigits[b >> 4], kDigits[b & 15] };
    Write(two, 2);
}

void RTFOutputStream::PutHandleHex(Handle h)
{
    // The handle stays locked while p points into it, because Write may grow another handle and
    // move memory.
    HandleStateRestorer keepState(h);
    HLock(h);
    Size n = GetHandleSize(h);
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    char chunk[512];
    Size used = 0;
    static const char kDigits[] = "0123456789abcdef";
    for (Size i = 0; i < n; ++i) {
        chunk[used++] = kDigits[p[i] >> 4];
        chunk[used++] = kDigits[p[i] & 15];
        // Two digits go in per byte and 512 is even, so a pair never straddles two chunks.
        if (used == sizeof chunk) {
            Write(chunk, SInt32(used));
            used = 0;
        }
    }
    if (used)
        Write(chunk, SInt32(used));
}

void RTFOutputStream::PutNumber(SInt32 n)
{
    char s[16];
    std::snprintf(s, sizeof s, "%d", int(n));
    PutString(s);
}

RTFHandleOutputStream::RTFHandleOutputStream(Handle h)
    : handle_(h)
{
    SetHandleSize(h, 0);
    ThrowRTFError(MemError());
}

void RTFHandleOutputStream::Write(const void* bytes, SInt32 count)
{
    ThrowRTFError(PtrAndHand(bytes, handle_, count));
}

RTFBufferedOutputStream::RTFBufferedOutputStream(SInt32 size)
    : buffer_(size_t(size))
{
}

void RTFBufferedOutputStream::Write(const void* bytes, SInt32 count)
{
    const UInt8* p = static_cast<const UInt8*>(bytes);
    while (count > 0) {
        SInt32 n = std::min<SInt32>(count, SInt32(buffer_.size()) - used_);
        std::memcpy(buffer_.data() + used_, p, size_t(n));
        used_ += n;
        p += n;
        count -= n;
        if (used_ == SInt32(buffer_.size()))
            Flush();
    }
}

void RTFBufferedOutputStream::Flush()
{
    if (used_ > 0) {
        SInt32 n = used_;
        // Cleared before WriteBlock, so a throw there does not leave the block queued for a second
        // write.
        used_ = 0;
        WriteBlock(buffer_.data(), n);
    }
}

void RTFFileOutputStream::WriteBlock(const void* bytes, SInt32 count)
{
    if (std::fwrite(bytes, 1, size_t(count), file_) != size_t(count))
        ThrowRTFError(ioErr);
}

RTFHandleInputStream::RTFHandleInputStream(Handle h)
    : handle_(h)
    , size_(SInt32(GetHandleSize(h)))
{
}

UInt8 RTFHandleInputStream::GetChar()
{
    // At the end 0 comes back and pos_ stays put; AtEnd tells this from a stored zero byte.
    if (pos_ >= size_)
        return 0;
    return reinterpret_cast<const UInt8*>(*handle_)[pos_++];
}

void RTFHandleInputStream::Unget()
{
    if (pos_ == 0)
        ThrowRTFError(kRTFUngetErr);
    --pos_;
}
