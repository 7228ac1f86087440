// The objects behind the core-foundation references (internal to platform/text).
#pragma once

#include "platform/text/cfstring.h"

#include <string>

namespace qb::cf {

struct Object {
    enum class Kind { String, URL };
    explicit Object(Kind k)
        : kind(k)
    {
    }
    virtual ~Object() = default;
    Kind kind;
    CFIndex refCount = 1;
    bool immortal = false;
};

} // namespace qb::cf

struct OpaqueCFString : qb::cf::Object {
    OpaqueCFString()
        : Object(Kind::String)
    {
    }
    std::u16string chars;
    CFIndex maxLength = 0; // mutable strings: 0 = unlimited
    bool isMutable = false;
};

struct OpaqueCFURL : qb::cf::Object {
    OpaqueCFURL()
        : Object(Kind::URL)
    {
    }
    ~OpaqueCFURL() override;
    std::string text; // the whole URL, escaped (UTF-8)
    mutable OpaqueCFString* string = nullptr; // the text as a string, made on first request
};
