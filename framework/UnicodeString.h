// CString: a string of UTF-16 code units for file names and titles that must not be limited to
// the 255 bytes of a length-prefixed string. Converts from and to Mac OS Roman (length-prefixed
// and zero-terminated), CFString and HFSUniStr255, and shortens and draws itself.
#pragma once

#include "platform/base/types.h"
#include "platform/text/cfstring.h"

#include <string>

struct HFSUniStr255;

class CString {
public:
    CString() = default;
    CString(const CString& other);
    explicit CString(ConstStr255Param pString);
    explicit CString(const char* cString);
    explicit CString(CFStringRef string);
    explicit CString(const HFSUniStr255& name);
    CString& operator=(const CString& other);
    virtual ~CString();

    void SetLength(long n);
    void Assign(const CString& other);
    void AssignPString(ConstStr255Param pString); // Mac OS Roman
    void AssignCString(const char* cString); // Mac OS Roman
    void AssignCFString(CFStringRef string);
    void AssignHFSUniStr255(const HFSUniStr255& name);
    void Append(const CString& other);
    void Concatenate(const CString& a, const CString& b);
    bool Equals(const CString& other) const;

    CFStringRef CopyCFString() const; // the caller releases it
    // The Mac OS Roman form for display: characters without one become fallbacks; never raises.
    void GetPString(Str255 out) const;

    // Shortens the string with an ellipsis to fit the width in the current port's font;
    // true when it was shortened.
    bool TruncateToWidth(short width);
    // Draws the string in a box whose baseline starts at the pen position.
    void DrawInBox();

    // Our own helpers for the Linux boundary.
    void AssignUTF8(const std::string& utf8);
    std::string GetUTF8() const;
    void AssignUnicode(const UniChar* chars, long count);

    const UniChar* GetChars() const { return itsBuffer; }
    long GetLength() const { return itsLength; }
    long GetCapacity() const { return itsCapacity; }
    bool HasBuffer() const { return itsBuffer != nullptr; }

private:
    UniChar* itsBuffer = nullptr; // owned; not zero-terminated
    int32_t itsLength = 0;
    int32_t itsCapacity = 0;
};
