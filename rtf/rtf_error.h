// Errors of the RTF component: every failure inside is thrown as an RTFException and turned
// back into a status at the entry points.
#pragma once

#include "platform/base/types.h"

#include <exception>

enum : SInt32 {
    kRTFGroupErr = -93700, // unbalanced braces or nesting too deep
    kRTFHexErr = -93701, // not a hexadecimal digit where one is expected
    kRTFKeywordClassErr = -93702, // a keyword table entry of an unknown class or action
    kRTFEndOfDataErr = -93703, // data ends after a backslash or a parameter's minus sign
    kRTFWordTooLongErr = -93704, // a control word longer than 29 letters
    kRTFImportErr = -93707, // no importer reads a picture
    kRTFUngetErr = -93708, // an input stream stepped back before its first byte
};

class RTFException : public std::exception {
public:
    explicit RTFException(SInt32 code)
        : code_(code)
    {
    }
    SInt32 code() const { return code_; }
    const char* what() const noexcept override { return "RTF error"; }

private:
    SInt32 code_;
};

// Returns 0 for 0 and throws for any other code.
inline SInt32 ThrowRTFError(SInt32 code)
{
    if (code != 0)
        throw RTFException(code);
    return 0;
}
