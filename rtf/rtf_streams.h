// Byte streams of the RTF component: output sinks (a handle, a buffered file) and input
// sources (a handle). Failures are thrown as RTFException.
#pragma once

#include "platform/base/types.h"

#include <cstdio>
#include <vector>

class RTFOutputStream {
public:
    virtual ~RTFOutputStream() = default;
    virtual void Write(const void* bytes, SInt32 count) = 0;

    void PutChar(UInt8 c) { Write(&c, 1); }
    void PutString(const char* s);
    void PutControlWord(const char* word);
    void PutHexByte(UInt8 b);
    void PutHandleHex(Handle h);
    void PutNumber(SInt32 n);
};

// Appends to a handle, emptied first.
class RTFHandleOutputStream : public RTFOutputStream {
public:
    explicit RTFHandleOutputStream(Handle h);
    void Write(const void* bytes, SInt32 count) override;

private:
    Handle handle_;
};

class RTFBufferedOutputStream : public RTFOutputStream {
public:
    explicit RTFBufferedOutputStream(SInt32 size);
    void Write(const void* bytes, SInt32 count) override;
    void Flush();

protected:
    virtual void WriteBlock(const void* bytes, SInt32 count) = 0;

private:
    std::vector<UInt8> buffer_;
    SInt32 used_ = 0;
};

// Writes to an open file; the owner flushes and closes it explicitly, so no failure is lost
// in a destructor.
class RTFFileOutputStream : public RTFBufferedOutputStream {
public:
    RTFFileOutputStream(std::FILE* file, SInt32 size)
        : RTFBufferedOutputStream(size)
        , file_(file)
    {
    }

protected:
    void WriteBlock(const void* bytes, SInt32 count) override;

private:
    std::FILE* file_;
};

class RTFInputStream {
public:
    virtual ~RTFInputStream() = default;
    virtual bool AtEnd() const = 0;
    virtual UInt8 GetChar() = 0;
    virtual void Unget() = 0;
};

class RTFHandleInputStream : public RTFInputStream {
public:
    explicit RTFHandleInputStream(Handle h);
    bool AtEnd() const override { return pos_ >= size_; }
    UInt8 GetChar() override;
    void Unget() override;

private:
    Handle handle_;
    SInt32 pos_ = 0;
    SInt32 size_;
};
