// Locale references: each distinct locale string is kept once, so references compare equal
// exactly when their strings do.
#include "textengine/storage/locale.h"

#include <cstring>
#include <set>
#include <string>
#include <unicode/uloc.h>

namespace {

// Turns locale strings into references that can be compared as pointers. SteLocaleFromString
// checks the syntax and the language code, then hands out the characters of the string stored in
// the set. Set nodes do not move when others are added and nothing is removed, so a reference
// stays good.
std::set<std::string>& Interned()
{
    static std::set<std::string> strings;
    return strings;
}

bool KnownLanguage(const std::string& language)
{
    if (language.size() < 2 || language.size() > 3)
        return false;
    // ICU ends its list of codes with a null pointer.
    for (const char* const* codes = uloc_getISOLanguages(); codes && *codes; ++codes)
        if (language == *codes)
            return true;
    return false;
}

bool ValidLocale(const std::string& s)
{
    // Without a separator, cut is npos and the whole string is the language. "en_US" gives "en",
    // while "EN" fails because only lowercase is taken.
    size_t cut = s.find_first_of("_-");
    std::string language = s.substr(0, cut);
    for (char c : language)
        if (c < 'a' || c > 'z')
            return false;
    if (!KnownLanguage(language))
        return false;
    // This also refuses a zero byte, so the stored string has its full length when read as a C
    // string. "en-US" and "en_US" both pass and stay different locales.
    for (size_t i = language.size(); i < s.size(); ++i) {
        char c = s[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
        if (!ok)
            return false;
    }
    // The language check above has ruled out an empty string, which back() requires.
    return s.back() != '_' && s.back() != '-';
}

} // namespace

OSErr SteLocaleFromString(const char* text, SInt32 length, SteLocaleRef* out)
{
    *out = nullptr;
    if (!text || length <= 0 || length > kSteMaxLocaleLength)
        return paramErr;
    std::string s(text, size_t(length));
    if (!ValidLocale(s))
        return paramErr;
    *out = Interned().insert(s).first->c_str();
    return noErr;
}

const char* SteLocaleString(SteLocaleRef locale) { return locale ? static_cast<const char*>(locale) : ""; }

OSErr SteLocaleToString(SteLocaleRef locale, char* buffer, SInt32 bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return kSteBadSizeErr;
    const char* s = SteLocaleString(locale);
    size_t n = std::strlen(s);
    // "en_US" needs 6 bytes. Nothing is written when the string does not fit.
    if (SInt32(n) + 1 > bufferSize)
        return kSteBadSizeErr;
    std::memcpy(buffer, s, n + 1);
    return noErr;
}
