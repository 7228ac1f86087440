/*
 * Turns a proposed Mac OS Roman name into one that is free in a folder. Cleaning comes first, then
 * numbered candidates are tried against the disk, each converted from Roman to its disk form for
 * the look-up. No file is created here; the caller gets only a path.
 */
#include "views/FileNames.h"

#include "platform/files/files.h"

#include <cstring>
#include <sys/stat.h>

namespace {

constexpr size_t kMaxFileName = 31;
constexpr size_t kMaxExtension = 10;

std::string Bytes(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

void Assign(StringPtr out, const std::string& bytes)
{
    size_t n = bytes.size() > 255 ? 255 : bytes.size();
    out[0] = uint8_t(n);
    std::memcpy(out + 1, bytes.data(), n);
}

// The name with `suffix` before its extension, the stem cut so that all fits.
std::string WithSuffix(const std::string& name, const std::string& suffix)
{
    Str255 p;
    Assign(p, name);
    std::string ext = GetFileExtension(p);
    std::string stem = name.substr(0, name.size() - ext.size());
    // With a 31-character name ending in ".jpeg" and the suffix " 12", room is 31 - 5 - 3 = 23, so
    // the 26-character stem loses 3. Extensions of at most 10 and suffixes of at most 3 keep this
    // from going below zero.
    size_t room = kMaxFileName - ext.size() - suffix.size();
    if (stem.size() > room)
        stem.resize(room);
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    return stem + suffix + ext;
}

bool Exists(const std::string& folder, const std::string& roman)
{
    Str255 p;
    Assign(p, roman);
    std::string disk;
    if (qb::files::RomanToDiskName(p, disk) != noErr)
        return true; // a name the disk cannot hold counts as taken
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still takes its name.
    return ::lstat((folder + "/" + disk).c_str(), &st) == 0;
}

} // namespace

std::string GetFileExtension(ConstStr255Param name)
{
    std::string s = Bytes(name);
    size_t dot = s.rfind('.');
    // A leading dot starts no extension: ".profile" has none.
    if (dot == std::string::npos || dot == 0 || s.size() - dot > kMaxExtension)
        return {};
    return s.substr(dot);
}

void MakeLegalFileName(StringPtr name)
{
    std::string s = Bytes(name);
    for (char& c : s)
        if (uint8_t(c) < 0x20 || c == 0x7F || c == '/' || c == ':')
            c = ' ';
    if (s.size() > kMaxFileName)
        s = WithSuffix(s, "");
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    Assign(name, s);
}

bool MakeUniqueFileName(const std::string& folder, ConstStr255Param name, std::string& outPath)
{
    Str255 legal;
    std::memcpy(legal, name, size_t(name[0]) + 1);
    MakeLegalFileName(legal);
    std::string base = Bytes(legal);
    if (base.empty())
        base = "untitled";
    for (int n = 0; n <= 99; ++n) {
        std::string candidate = n == 0 ? base : WithSuffix(base, " " + std::to_string(n));
        if (Exists(folder, candidate))
            continue;
        Str255 p;
        Assign(p, candidate);
        std::string disk;
        // Exists has already converted this name successfully, so the result is not checked again.
        qb::files::RomanToDiskName(p, disk);
        outPath = folder + "/" + disk;
        return true;
    }
    return false;
}
