// Shared helpers of the RTF tests: an engine instance without a view, text and attributes set
// by tag, and RTF in and out of handles.
#pragma once

#include "rtf/rtf.h"
#include "rtf/rtf_error.h"

#include "platform/memory/memory.h"
#include "textengine/textengine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace rtf_test {

// Owns one engine instance from construction to destruction. Copying is deleted because two owners
// would dispose of the same instance.
class Instance {
public:
    Instance() { SteCreate(nullptr, nullptr, 0, &inst_); }
    ~Instance() { SteDispose(inst_); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    SteInstance* get() const { return inst_; }

    // Replaces the whole text, from 0 to the present length. A failed ASSERT here leaves only this
    // method; the calling test goes on.
    void set(const std::string& text)
    {
        ASSERT_EQ(SteInsertFlavors(0, SteGetTextLength(inst_), text.data(), SInt32(text.size()),
                      kSteEncodingMultiRun, 0, 0, nullptr, nullptr, inst_),
            noErr);
    }
    std::string text() const
    {
        return std::string(reinterpret_cast<const char*>(*inst_->text), size_t(SteGetTextLength(inst_)));
    }
    // The tag parameter accepts only a four-character literal with its terminator. The size passed
    // on is that of T, so the caller must give the exact type, such as Boolean(1) and not 1.
    template <typename T> void attr(SInt32 start, SInt32 end, const char (&tag)[5], const T& value)
    {
        ASSERT_EQ(SteSetAttribute(start, end, FourCC(tag), &value, SInt32(sizeof value), inst_), noErr)
            << tag;
    }
    void lang(SInt32 start, SInt32 end, const char* locale)
    {
        ASSERT_EQ(
            SteSetAttribute(start, end, FourCC("lang"), locale, SInt32(std::strlen(locale)), inst_), noErr);
    }
    template <typename T> T get(SInt32 offset, const char (&tag)[5]) const
    {
        T v {};
        EXPECT_EQ(SteGetAttribute(offset, FourCC(tag), &v, SInt32(sizeof v), inst_), noErr) << tag;
        return v;
    }
    std::string langAt(SInt32 offset) const
    {
        // The buffer starts zeroed and the status is ignored, so text with no language gives an
        // empty string instead of a failure.
        char buf[32] = {};
        SteGetAttribute(offset, FourCC("lang"), buf, 32, inst_);
        return buf;
    }
    std::string rtf(SInt32 start = 0, SInt32 end = -2) const
    {
        Handle h = NewHandle(0);
        // -2 stands for the end of the text, which a default argument cannot look up.
        if (end == -2)
            end = SteGetTextLength(inst_);
        EXPECT_EQ(SteWriteRTFToHandle(start, end, h, inst_), noErr);
        std::string s(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
        DisposeHandle(h);
        return s;
    }
    // Returns the reader's status unchecked, so that tests of malformed input can compare it. The
    // folder is where attachments are looked for; without one it is null.
    OSStatus read(const std::string& rtf, const FSRef* folder = nullptr)
    {
        Handle h = NewHandle(Size(rtf.size()));
        // An empty string is a valid case, read from a handle of size zero.
        if (!rtf.empty())
            std::memcpy(*h, rtf.data(), rtf.size());
        OSStatus err = SteReadRTFFromHandle(-1, -1, h, inst_, folder);
        DisposeHandle(h);
        return err;
    }

private:
    SteInstance* inst_ = nullptr;
};

} // namespace rtf_test
