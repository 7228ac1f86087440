// Content offered in several flavours: the abstract flavored data and flavored text (with
// line-ending detection and conversion of the text flavour), and a flavored text held in
// memory.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <map>
#include <string>

enum : int8_t { kLineEndingNone = -1, kLineEndingCR = 0, kLineEndingLF = 1, kLineEndingCRLF = 2 };

// The line ending of a text over its first 1000 bytes (500 units for 'utxt'): CR LF or LF
// when every break seen was that, else CR (also for none or mixed breaks).
int8_t DetectLineEnding(const void* text, size_t size, bool unicode);
// Makes every line break (CR LF, lone CR, lone LF) the wanted one, in 16-bit units for
// 'utxt' (big-endian, or little-endian after the byte-order mark FF FE). The handle grows or
// shrinks as needed; the count of breaks stays. Returns it.
size_t ConvertLineEndings(Handle text, bool unicode, int8_t wanted);
// Line breaks of a text counted the way ConvertLineEndings sees them.
size_t CountLineBreaks(const void* text, size_t size, bool unicode);

class CFlavoredData {
public:
    virtual ~CFlavoredData() = default;
};

class CFlavoredText : public CFlavoredData {
public:
    ~CFlavoredText() override = default;

    // The data of a flavour, or null. `isCopy` (may be null) becomes true when the caller got
    // its own copy, which it disposes of.
    virtual Handle GetFlavorHandle(OSType type, bool* isCopy);
    virtual bool HasFlavor(OSType type);
    virtual Handle GetOtherFlavor(OSType type, bool* isCopy) = 0;
    virtual Handle GetTextHandle(bool* isCopy) = 0;
    virtual bool HasOtherFlavor(OSType type) = 0;
    virtual bool IsUnicode() = 0;
    virtual int8_t GetLineEnding();
    virtual void SetLineEnding(int8_t ending) { wantedEnding = ending; }

    int8_t WantedLineEnding() const { return wantedEnding; }

protected:
    int8_t detectedEnding = kLineEndingNone;
    int8_t wantedEnding = kLineEndingNone;
};

// Text and flavours kept in memory (the caller's handles are copied in). Hands out its own
// handles (`isCopy` false).
class CFlavoredMemoryText : public CFlavoredText {
public:
    CFlavoredMemoryText(const void* text, size_t length, bool unicode);
    explicit CFlavoredMemoryText(const std::string& text)
        : CFlavoredMemoryText(text.data(), text.size(), false)
    {
    }
    ~CFlavoredMemoryText() override;

    void AddFlavor(OSType type, const void* data, size_t length);

    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override { return flavors_.count(type) != 0; }
    bool IsUnicode() override { return unicode_; }

private:
    Handle text_ = nullptr;
    bool unicode_;
    std::map<OSType, Handle> flavors_;
};
