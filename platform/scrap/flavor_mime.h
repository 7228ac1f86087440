// How flavors cross to other programs, for the clipboard and for drags: which MIME targets a
// flavor is offered as, how its bytes are converted for a target, and which flavors a set of
// foreign targets gives.
//
//   "utxt", "TEXT"  <-> UTF8_STRING, text/plain;charset=utf-8, text/plain (CR <-> LF; Roman or
//                       UTF-16BE inside, UTF-8 outside)
//   "RTF "          <-> text/rtf, application/rtf (bytes as they are)
//   "PICT"          <-> image/png (rendered); image/jpeg, tiff, bmp, gif are read as well
//   any other type  <-> application/x-quillbox-flavor-XXXXXXXX (the type's bytes in hex)
//
// Sender-only flavors are never offered; callers leave them out.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::flavors {

constexpr OSType kText = FourCC("TEXT");
constexpr OSType kUnicodeText = FourCC("utxt");
constexpr OSType kRTF = FourCC("RTF ");
constexpr OSType kPicture = FourCC("PICT");

// The private target of a flavor type, and the type a private target names (false when the
// target is not one of ours or is malformed).
std::string PrivateTarget(OSType type);
bool ParsePrivateTarget(const std::string& target, OSType* type);

// The targets a flavor is offered as, best first.
std::vector<std::string> TargetsForFlavor(OSType type);

// One entry of an offer: a target and the flavor that serves it.
struct Offer {
    std::string target;
    OSType flavor = 0;
};
// The targets for a list of flavors (in their order), each target once. When both "utxt" and
// "TEXT" are there, the text targets come from "utxt".
std::vector<Offer> OffersForFlavors(const std::vector<OSType>& flavors);

// The bytes of a flavor as a target wants them; false when the conversion fails (a picture that
// does not render, say).
bool ExportFlavor(
    OSType flavor, const uint8_t* data, size_t size, const std::string& target, std::vector<uint8_t>& out);

// One flavor that foreign data gives, and the target to read it from.
struct Import {
    OSType flavor = 0;
    std::string target;
    bool translated = false; // converted from another format, not the flavor's own bytes
};
// The flavors a list of foreign targets gives: private flavors in target order, then "TEXT" and
// "utxt" (from text), "RTF " and "PICT" (from an image) when a target for them is there.
std::vector<Import> FlavorsForTargets(const std::vector<std::string>& targets);

// Converts foreign bytes of `target` into `flavor`; false when they cannot be (an image that
// does not decode).
bool ImportFlavor(
    OSType flavor, const std::string& target, const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Text at the boundary. Inside: CR ends paragraphs; outside: LF.
std::string RomanToExternal(const uint8_t* data, size_t size); // "TEXT" -> UTF-8
std::string UnicodeToExternal(const uint8_t* data, size_t size); // "utxt" -> UTF-8
std::vector<uint8_t> ExternalToRoman(const uint8_t* utf8, size_t size); // UTF-8 -> "TEXT"
std::vector<uint8_t> ExternalToUnicode(const uint8_t* utf8, size_t size); // UTF-8 -> "utxt"

// Pictures: a stored picture rendered as PNG, and image data of any kind we read as a picture.
bool PictureToPng(const uint8_t* pict, size_t size, std::vector<uint8_t>& png);
bool ImageToPicture(const uint8_t* image, size_t size, std::vector<uint8_t>& pict);

} // namespace qb::flavors
