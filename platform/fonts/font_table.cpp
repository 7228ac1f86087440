// The font number table: fixed classic entries, families found through fontconfig, and the
// table file that keeps the numbers given to other families.
#include "platform/fonts/font_table.h"

#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/roman.h"
#include "platform/text/utf.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::fonts {
namespace {

constexpr const char* kDefaultSystemFamily = "DejaVu Sans";
constexpr const char* kDefaultAppFamily = "Liberation Sans";
// Marks off the numbers kept in the file from the fixed ones. Load ignores lines numbered 2 to
// 1023, and Save writes numbered entries only from here up.
constexpr SInt16 kFirstAssigned = 1024;
constexpr size_t kMaxTableFile = 1 << 20;

// Classic numbers and names, each drawn with the first installed of its candidates
// (metric-alike families first); a generic name closes each list.
struct Classic {
    SInt16 number;
    const char* name;
    // Unused slots are null, and the null ends the search in AddFixedEntries.
    const char* candidates[6];
    TextEncoding encoding;
};

const Classic kClassics[] = {
    { kFontNewYork, "New York", { "DejaVu Serif", "Liberation Serif", "serif" }, kEncodingRoman },
    { kFontGeneva, "Geneva", { "DejaVu Sans", "Liberation Sans", "sans-serif" }, kEncodingRoman },
    { kFontMonaco, "Monaco", { "DejaVu Sans Mono", "Liberation Mono", "monospace" }, kEncodingRoman },
    { kFontPalatino, "Palatino",
        { "TeX Gyre Pagella", "P052", "URW Palladio L", "Liberation Serif", "serif" }, kEncodingRoman },
    { kFontTimes, "Times", { "Liberation Serif", "Tinos", "Nimbus Roman", "TeX Gyre Termes", "serif" },
        kEncodingRoman },
    { kFontHelvetica, "Helvetica",
        { "Liberation Sans", "Arimo", "Nimbus Sans", "TeX Gyre Heros", "sans-serif" }, kEncodingRoman },
    { kFontCourier, "Courier",
        { "Liberation Mono", "Cousine", "Nimbus Mono PS", "TeX Gyre Cursor", "monospace" }, kEncodingRoman },
    { kFontSymbol, "Symbol", { "Standard Symbols PS", "Symbol", "serif" }, kEncodingSymbol },
};

// Names that stand for the system font.
const char* const kSystemAliases[] = { "chicago", "system font" };

// Folds ASCII letters only and leaves bytes above 0x7F alone, so it serves UTF-8 names (the keys
// of installedFolded_) and Roman names (the keys of byName_) alike. Accented capitals therefore
// stay distinct from their small letters.
std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

bool IsGeneric(const std::string& family)
{
    return family == "serif" || family == "sans-serif" || family == "monospace";
}

bool ParseNumber(const std::string& s, long& out)
{
    // Six digits at most keep v within 999999, so the sum cannot overflow a long; the caller still
    // checks the SInt16 range. Signs and spaces are refused, and out is left unset on failure.
    if (s.empty() || s.size() > 6)
        return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

std::string RomanToUtf8(const std::string& roman) { return qb::text::RomanToUTF8(roman); }

bool Utf8ToRoman(const std::string& utf8, std::string& roman)
{
    roman.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        qb::text::Decoded d
            = qb::text::DecodeUTF8(reinterpret_cast<const uint8_t*>(utf8.data()) + i, utf8.size() - i);
        if (d.result != qb::text::Decode::Ok)
            return false;
        char32_t c = d.cp;
        i += d.length;
        int found = qb::text::UnicodeToRomanByte(c);
        // Keeps every byte below 0x20 out of a converted name, so a name can never hold the tab or
        // newline that delimit the table file. On failure roman holds the part converted so far.
        if (found < 0x20)
            return false;
        roman += char(found);
    }
    return true;
}

std::string FoldName(const std::string& roman) { return Lower(roman); }

FontTable& FontTable::Get()
{
    static FontTable table;
    return table;
}

FontTable::FontTable() { Load(); }

std::string FontTable::Path() const
{
    std::string base;
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.config";
    else
        base = ".";
    return base + "/quillbox/fonts.tab";
}

const std::vector<std::string>& FontTable::InstalledNames()
{
    if (installedLoaded_)
        return installed_;
    // Set before the scan, so fontconfig is asked only once even when it returns nothing. Reload
    // does not reset it and works from the same list.
    installedLoaded_ = true;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            // One font may carry several family names, so k runs until fontconfig has no more.
            // Many fonts also share a family; the first spelling met is kept and later ones that
            // fold alike are skipped.
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &fam) == FcResultMatch; ++k) {
                std::string name(reinterpret_cast<const char*>(fam));
                if (!installedFolded_.count(Lower(name))) {
                    installedFolded_[Lower(name)] = name;
                    installed_.push_back(name);
                }
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(installed_.begin(), installed_.end(),
        [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return installed_;
}

std::string FontTable::InstalledMatch(const std::string& utf8) const
{
    // Searches only what InstalledNames has gathered, so that must have run first. An empty result
    // means not installed.
    auto it = installedFolded_.find(Lower(utf8));
    return it == installedFolded_.end() ? std::string() : it->second;
}

std::string FontTable::AliasFor(const std::string& utf8) const
{
    // fontconfig's configuration binds metric-compatible families strongly to a name
    // (Arial -> Liberation Sans); weak bindings are only the generic fallbacks.
    std::string result;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcValue v;
    FcValueBinding binding;
    // Starts at 1 because the first value is normally the asked name itself, which callers have
    // already tried with InstalledMatch. The value still belongs to the pattern, so the match is
    // copied out before the pattern is destroyed.
    for (int i = 1; FcPatternGetWithBinding(pat, FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i) {
        if (binding == FcValueBindingWeak)
            break;
        if (v.type != FcTypeString)
            continue;
        std::string m = InstalledMatch(reinterpret_cast<const char*>(v.u.s));
        if (!m.empty()) {
            result = m;
            break;
        }
    }
    FcPatternDestroy(pat);
    return result;
}

// Rebuilds the table from nothing, dropping assigned entries too, so Load and ReplaceFamily add
// those afterwards. Pointers from Find and references from Resolve do not survive it. The order
// matters: NumberForName reads the system font at entries_[0] and Resolve reads the application
// font at entries_[1].
void FontTable::AddFixedEntries()
{
    entries_.clear();
    byName_.clear();
    // Fills the map that InstalledMatch reads, before pick needs it.
    InstalledNames();
    auto pick = [&](const std::string& wanted, const char* fallback) {
        std::string m = InstalledMatch(wanted);
        if (!m.empty())
            return m;
        std::string a = AliasFor(wanted);
        return a.empty() ? std::string(fallback) : a;
    };
    Entry sys;
    sys.number = systemFont;
    sys.renderFamily = pick(systemFamily_, "sans-serif");
    Utf8ToRoman(systemFamily_, sys.name);
    entries_.push_back(sys);
    Entry app;
    app.number = applFont;
    app.renderFamily = pick(appFamily_, "sans-serif");
    Utf8ToRoman(appFamily_, app.name);
    // Neither of these two entries goes into byName_. Asking for the application family by its own
    // name therefore yields a separate number, not 1.
    entries_.push_back(app);
    for (const Classic& c : kClassics) {
        Entry e;
        e.number = c.number;
        e.name = c.name;
        e.encoding = c.encoding;
        for (const char* cand : c.candidates) {
            if (!cand)
                break;
            // Generic names are taken without a check. As each list ends in one, every classic
            // entry gets a render family whatever is installed.
            std::string m = IsGeneric(cand) ? std::string(cand) : InstalledMatch(cand);
            if (!m.empty()) {
                e.renderFamily = m;
                break;
            }
        }
        entries_.push_back(e);
        byName_[FoldName(e.name)] = e.number;
    }
}

void FontTable::Load()
{
    // Defaults go in before the file is read, so a line for 0 or 1 can replace them.
    if (!systemFromFile_ && systemFamily_.empty())
        systemFamily_ = kDefaultSystemFamily;
    if (!appFromFile_ && appFamily_.empty())
        appFamily_ = kDefaultAppFamily;

    // Numbers 0 and 1 may be configured in the file; every other line keeps a given number.
    std::vector<std::pair<long, std::string>> lines;
    std::ifstream in(Path(), std::ios::binary);
    if (in) {
        std::string content;
        content.resize(kMaxTableFile);
        in.read(content.data(), std::streamsize(kMaxTableFile));
        content.resize(size_t(in.gcount()));
        std::istringstream ss(content);
        std::string line;
        while (std::getline(ss, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            size_t tab = line.find('\t');
            long number;
            if (tab == std::string::npos || !ParseNumber(line.substr(0, tab), number) || number > kMaxSInt16)
                continue;
            std::string name = line.substr(tab + 1);
            std::string roman;
            if (name.empty() || !Utf8ToRoman(name, roman) || roman.size() > 255)
                continue;
            if (number == systemFont) {
                systemFamily_ = name;
                systemFromFile_ = true;
            } else if (number == applFont) {
                appFamily_ = name;
                appFromFile_ = true;
            } else if (number >= kFirstAssigned) {
                // Held back until AddFixedEntries has run, since that clears the table and needs
                // both configured families, whose lines may come later in the file.
                lines.emplace_back(number, name);
            }
        }
    }
    AddFixedEntries();
    for (auto& [number, utf8] : lines) {
        std::string roman;
        Utf8ToRoman(utf8, roman);
        // The fixed entries are already in place, so a line such as 1030 with the name Geneva is
        // dropped as well: the classic entry owns that name.
        if (Find(SInt16(number)) || byName_.count(FoldName(roman)))
            continue; // a duplicate line: the first one counts
        Entry e;
        e.number = SInt16(number);
        e.name = roman;
        e.renderFamily = InstalledMatch(utf8);
        // This may stay empty. The entry is kept all the same so that its number is not given to
        // another family; Resolve then draws it with the application font.
        if (e.renderFamily.empty())
            e.renderFamily = AliasFor(utf8);
        entries_.push_back(e);
        byName_[FoldName(roman)] = e.number;
        // Keeps the next number above every one taken from the file: after 1024 and 1030 it is
        // 1031, and the gap is not filled. The sum is done in long and capped before it narrows to
        // SInt16.
        nextNumber_ = std::max<SInt16>(nextNumber_, SInt16(std::min<long>(number + 1, kMaxSInt16)));
    }
    // GetStrike compares this count with its own and drops the strikes whose number now draws
    // another family.
    ++generation_;
}

bool FontTable::Save() const
{
    std::string path = Path();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string out = "# Font family numbers: number, tab, family name. Numbers are never reused.\n";
    // Only a family that came from the file is written back. One set through SetSystemFamily or
    // SetApplicationFamily lasts for this run.
    if (systemFromFile_)
        out += "0\t" + systemFamily_ + "\n";
    if (appFromFile_)
        out += "1\t" + appFamily_ + "\n";
    for (const Entry& e : entries_)
        if (e.number >= kFirstAssigned)
            out += std::to_string(e.number) + "\t" + RomanToUtf8(e.name) + "\n";
    // The text goes to a temporary file in the same directory and is then renamed over the table,
    // so a reader finds either the old table or the new one. The process id keeps two running
    // programs off the same temporary file.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure. The fsync comes before the rename so that the new name does
    // not reach the disk ahead of its contents.
    bool ok = ::write(fd, out.data(), out.size()) == ssize_t(out.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

SInt16 FontTable::Assign(const std::string& romanName, const std::string& family)
{
    // When the numbers run out the answer is 0, the same as for a name not found.
    if (nextNumber_ >= kMaxSInt16)
        return 0;
    Entry e;
    e.number = nextNumber_++;
    e.name = romanName;
    e.renderFamily = family;
    // generation_ stays as it is, since no existing number draws differently. GetStrike notices
    // the longer table through its entry count and forgets its memo of recent requests, where this
    // number may have resolved to the application font.
    entries_.push_back(e);
    byName_[FoldName(romanName)] = e.number;
    Save(); // a table that cannot be written still serves this run
    return e.number;
}

// Tries the system font's names, then the table, then the installed families, then fontconfig's
// aliases. The table comes before the installed list so that a known name keeps its number; only
// the last two steps assign one.
SInt16 FontTable::NumberForName(const std::string& romanName)
{
    if (romanName.empty())
        return 0;
    std::string folded = FoldName(romanName);
    if (folded == FoldName(entries_[0].name))
        return systemFont;
    for (const char* alias : kSystemAliases)
        if (folded == alias)
            return systemFont;
    if (auto it = byName_.find(folded); it != byName_.end()) {
        const Entry* e = Find(it->second);
        // A family that is no longer installed keeps its number but is not found by name.
        return e && !e->renderFamily.empty() ? e->number : 0;
    }
    std::string utf8 = RomanToUtf8(romanName);
    InstalledNames();
    std::string installed = InstalledMatch(utf8);
    if (!installed.empty()) {
        std::string canonical;
        // The entry takes the installed spelling, so a request in other letter case is stored
        // under the family's proper name. If that has no Roman form, the caller's spelling stands.
        if (!Utf8ToRoman(installed, canonical))
            canonical = romanName;
        return Assign(canonical, installed);
    }
    std::string alias = AliasFor(utf8);
    if (!alias.empty())
        return Assign(romanName, alias);
    return 0;
}

const FontTable::Entry* FontTable::Find(SInt16 number)
{
    for (const Entry& e : entries_)
        if (e.number == number)
            return &e;
    return nullptr;
}

const FontTable::Entry& FontTable::Resolve(SInt16 number)
{
    const Entry* e = Find(number);
    // Covers unknown numbers and families no longer installed. The application entry always has a
    // render family, because pick falls back to sans-serif, so the result can always be drawn.
    if (!e || e->renderFamily.empty())
        e = &entries_[1];
    return *e;
}

std::vector<FontTable::Entry> FontTable::Installed()
{
    std::vector<Entry> result;
    for (const std::string& fam : InstalledNames()) {
        std::string roman;
        if (!Utf8ToRoman(fam, roman) || roman.size() > 255)
            continue;
        // Listing gives every new family a number, so the first call may save the table many
        // times. The list being walked does not change meanwhile, as its scan is already done.
        SInt16 n = NumberForName(roman);
        if (n == systemFont) {
            // The system font's own family is listed under its own number too.
            auto it = byName_.find(FoldName(roman));
            if (it == byName_.end())
                n = Assign(roman, fam);
            else
                n = it->second;
        }
        if (const Entry* e = Find(n))
            result.push_back(*e);
    }
    return result;
}

void FontTable::ReplaceFamily(bool fromFile, std::string& current, const std::string& family)
{
    // A family configured in the file wins over one set by the program. An unchanged name returns
    // early, so no strikes are checked for nothing.
    if (fromFile || family.empty() || family == current)
        return;
    current = family;
    // Copied first because AddFixedEntries clears the table. The assigned entries then go back
    // with their old numbers, while the fixed ones are built afresh.
    std::vector<Entry> kept(entries_.begin(), entries_.end());
    AddFixedEntries();
    for (const Entry& e : kept)
        if (e.number >= kFirstAssigned) {
            entries_.push_back(e);
            byName_[FoldName(e.name)] = e.number;
        }
    ++generation_;
}

void FontTable::SetSystemFamily(const std::string& family)
{
    ReplaceFamily(systemFromFile_, systemFamily_, family);
}

void FontTable::SetApplicationFamily(const std::string& family)
{
    ReplaceFamily(appFromFile_, appFamily_, family);
}

void FontTable::Reload()
{
    entries_.clear();
    byName_.clear();
    // Flags and names must both be cleared, or Load would not apply its defaults when the file no
    // longer has lines for 0 and 1.
    systemFromFile_ = appFromFile_ = false;
    systemFamily_.clear();
    appFamily_.clear();
    // Load raises this again from the numbers it finds in the file.
    nextNumber_ = kFirstAssigned;
    Load();
}

} // namespace qb::fonts
