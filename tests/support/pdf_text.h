// Reading the text of a PDF file that our printing wrote: each page's shown strings, decoded
// through their fonts' ToUnicode maps, one line per string shown. Enough of PDF for the files
// cairo writes (objects, Flate streams, page trees, hex and literal strings), not a general
// reader.
#pragma once

#include <string>
#include <vector>

namespace qb::test {

// The text of each page in page order; empty when the file cannot be read.
std::vector<std::string> PdfPageTexts(const std::string& path);

} // namespace qb::test
