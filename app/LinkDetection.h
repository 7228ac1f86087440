// Finding web and mail addresses in a page's text: the word around an offset is read as a link
// candidate, a scheme is guessed from its marks ("@" gives mailto, host-like words give http),
// and the URL parser decides what of it is the URL. Only URLs whose scheme may be opened count.
#pragma once

#include <string>
#include <string_view>

namespace links {

enum class Hint { kNone, kMailto, kHttp };

// The word around an offset with the marks the scan noted. `plausible` is false when the word
// cannot be a link whatever the parser says (it starts or ends with a colon or a quote, ends
// with a dot, starts with a digit without an "@", or has no marks that name or suggest a
// scheme).
struct Candidate {
    long start = 0;
    long end = 0; // [start, end) within the text
    bool plausible = false;
    Hint hint = Hint::kNone;
};

// The scan of the word that holds `offset` (0 to the text's length; outside values are brought
// into range). White space bounds the word; a "<" before it and a ">", "." or "," after it stay
// outside.
Candidate ScanCandidate(std::string_view text, long offset);

// A link found at an offset: the URL and its range.
struct Link {
    long start = 0;
    long end = 0;
    std::string url;
};

// True when the offset lies strictly inside a link of the text whose scheme may be opened;
// `link` then holds it.
bool FindLink(std::string_view text, long offset, Link& link);

// The scheme name the parser takes for a hint ("" for none).
const char* HintScheme(Hint hint);

} // namespace links
