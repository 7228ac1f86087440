// The styled text file: the text in the data fork, its styles, rulers, objects and tab stops
// as resources 128 of the resource fork. Appending puts a second text after the first and
// merges its style resources into those already there.
//
// Everything that will be written is worked out and checked before the file is touched: a
// damaged list, run table or object list, or a 'styl' count past 32767, is refused with the
// file as it was; a failure while writing puts the text and the resources back as they were.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFlavoredText;

constexpr short kStyleResourceID = 128;
constexpr OSErr kDamagedStyleDataErr = -1702; // a list, run table or object list that is not whole

// The style resource types in the order they are written.
extern const OSType kStyleResourceTypes[7];

// What one resource becomes: its final bytes, and, for a resource that only grows, the length
// of its old bytes kept in front (the rest is appended; 'styl' also rewrites its count).
struct StyleResourcePlan {
    OSType type = 0;
    bool existed = false;
    std::vector<uint8_t> oldBytes;
    std::vector<uint8_t> bytes;
    long keptPrefix = -1; // -1: written whole
};

using StyleFlavors = std::map<OSType, std::vector<uint8_t>>;

// Merges the new text's flavours (its runs starting at textOffset) into the existing
// resources. noErr, or kDamagedStyleDataErr / paramErr (a 'styl' count past 32767) with
// nothing planned.
OSErr PlanStyleResources(const StyleFlavors& existing, const StyleFlavors& incoming, long textOffset,
    bool append, std::vector<StyleResourcePlan>& plan);

// Writes the text flavour ('TEXT', or 'utxt' for Unicode sources) at the end of the data fork
// and the style flavours into the resource fork. Failures raise, leaving the file as it was.
void WriteTextFileWithStyles(CFlavoredText& source, const std::string& path, bool append);

// Grows the resource on disk by length and writes the bytes at its old end, with the
// partial-resource calls; their status, -188 and -189 included.
OSErr AppendToResource(Handle resource, const void* bytes, long length);
