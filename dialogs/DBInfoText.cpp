#include "dialogs/DBInfoText.h"

namespace dbinfo {

namespace {

// The start of the character at or before i.
size_t CharStart(const std::string& s, size_t i)
{
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// The longest prefix of s (in bytes, at a character boundary) that fits width.
size_t FittingPrefix(const std::string& s, long width, const MeasureText& measure)
{
    if (measure(s) <= width)
        return s.size();
    size_t lo = 0, hi = s.size(); // lo fits, hi does not
    while (hi - lo > 1) {
        size_t mid = CharStart(s, lo + (hi - lo) / 2);
        if (mid <= lo) {
            // No boundary between lo and the middle: try the next character after lo.
            mid = lo + 1;
            while (mid < hi && (static_cast<unsigned char>(s[mid]) & 0xC0) == 0x80)
                ++mid;
            if (mid >= hi)
                break;
        }
        if (measure(s.substr(0, mid)) <= width)
            lo = mid;
        else
            hi = mid;
    }
    return CharStart(s, lo);
}

} // namespace

std::string VersionText(uint16_t v)
{
    std::string text;
    text += char('0' + ((v >> 8) & 15));
    text += '.';
    text += char('0' + ((v >> 4) & 15));
    if (v & 15) {
        text += '.';
        text += char('0' + (v & 15));
    }
    return text;
}

std::string TwoLinePath(const std::string& path, long width, const MeasureText& measure)
{
    size_t m = FittingPrefix(path, width, measure);
    std::string first, second;
    bool leftOut = false;
    size_t slash = path.find('/', m);
    if (slash != std::string::npos && slash + 1 < path.size()) {
        first = path.substr(0, m);
        second = path.substr(slash + 1);
        leftOut = slash > m;
        if (!leftOut)
            first += '/';
    } else {
        size_t last = path.rfind('/', m ? m - 1 : 0);
        if (m == 0 || last == std::string::npos) {
            first = path.substr(0, m);
            leftOut = m < path.size();
        } else {
            first = path.substr(0, last + 1);
            second = path.substr(last + 1);
        }
    }
    second.resize(FittingPrefix(second, width, measure));
    if (leftOut) {
        first += "...";
        if (!second.empty())
            first += '/';
    }
    return first + '\r' + second;
}

} // namespace dbinfo
