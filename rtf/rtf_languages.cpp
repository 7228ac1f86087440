/*
 * Converts between locale strings such as "en_GB" and the numbers of RTF's \lang. A number holds
 * the primary language in its low ten bits and the sub-language in the six bits above. Both are
 * 1-based positions in the tables here, so the order of the rows and of the suffixes is data:
 * inserting or removing an entry renumbers those after it. Both functions read the same constant
 * tables, one searching by text and the other indexing by number.
 */
#include "rtf/rtf_languages.h"

#include <cstring>
#include <string_view>

namespace {

// A null suffix list means the language is written as its bare code in both directions. The code
// itself must not be null, since the lookup compares against it for each row it passes.
struct Language {
    const char* code;
    const char* const* suffixes; // in sub-language order, ended by a null; "" holds a place
};

const char* const kAr[] = { "_SA", "_IQ", "_EG", "_LY", "_DZ", "_MA", "_TN", "_OM", "_YE", "_SY", "_JO",
    "_LB", "_KW", "_AE", "_BH", "_QA", nullptr };
// The first suffix is also the fallback for a bare or unknown region, so "zh" gives 4 + 1024 =
// 1028, which reads back as "zh_TW".
const char* const kZh[] = { "_TW", "_CN", "_HK", "_SG", "_MO", nullptr };
const char* const kDe[] = { "_DE", "_CH", "_AT", "_LU", "_LI", nullptr };
// Region 2 is written "_GB", the valid region code; "_UK" is accepted as its old spelling.
const char* const kEn[] = { "_US", "_GB", "_AU", "_CA", "_NZ", "_IE", "_ZA", "_JM", "", "_BZ", "_TT", "_ZW",
    "_PH", "_ID", "_HK", "_IN", "_MY", "_SG", nullptr };
// "_ES" stands at places 1 and 3. Number 3082 (3 * 1024 + 10) becomes "es_ES", but the search
// stops at the first match, so "es_ES" gives 1034.
const char* const kEs[] = { "_ES", "_MX", "_ES", "_GT", "_CR", "_PA", "_DO", "_VE", "_CO", "_PE", "_AR",
    "_EC", "_CL", "_UY", "_PY", "_BO", "_SV", "_HN", "_NI", "_PR", "_US", nullptr };
// The empty seventh place keeps "_RE" at place 8, so "fr_RE" is 8 * 1024 + 12 = 8204.
const char* const kFr[] = { "_FR", "_BE", "_CA", "_CH", "_LU", "_MC", "", "_RE", "_CD", "_SN", "_CM", "_CI",
    "_ML", "_MA", "_HT", nullptr };
const char* const kIt[] = { "_IT", "_CH", nullptr };
const char* const kNl[] = { "_NL", "_BE", nullptr };
const char* const kNo[] = { "-bok_NO", "-nyn_NO", nullptr };
const char* const kPt[] = { "_BR", "_PT", nullptr };
// A suffix is whatever follows the language letters, script part included: "sh.La_YU" splits into
// "sh" and ".La_YU" and gives 2 * 1024 + 26 = 2074.
const char* const kSh[] = { "_HR", ".La_YU", ".Cy_YU", nullptr };
const char* const kSv[] = { "_SE", "_FI", nullptr };
const char* const kRo[] = { "_RO", "_MD", nullptr };
const char* const kRu[] = { "_RU", "_MD", nullptr };
const char* const kKo[] = { "_KR", nullptr };
const char* const kMs[] = { "_MY", "_BN", nullptr };
const char* const kUr[] = { "_PK", "_IN", nullptr };
const char* const kLt[] = { "_LT", "_LT", nullptr }; // Lithuanian, classic
const char* const kAz[] = { ".La_AZ", ".Cy_AZ", nullptr };
const char* const kUz[] = { ".La_UZ", ".Cy_UZ", nullptr };
const char* const kCa[] = { "_ES", "_ES", nullptr }; // Catalan, Valencian
const char* const kWen[] = { "_DE", "_DE", nullptr }; // Upper, Lower Sorbian
const char* const kTn[] = { "_ZA", "_BW", nullptr };
// Northern, Lule, Southern, Skolt and Inari Sami, by region.
const char* const kSe[] = { "_NO", "_SE", "_FI", "_NO", "_SE", "_NO", "_SE", "_FI", "_FI", nullptr };
const char* const kGd[] = { "_GB", "_IE", nullptr }; // Scottish, Irish
const char* const kBn[] = { "_IN", "_BD", nullptr };
const char* const kPa[] = { "_IN", "_PK", nullptr };
const char* const kTa[] = { "_IN", "_LK", nullptr };
const char* const kMn[] = { "_MN", "_CN", nullptr };
const char* const kBo[] = { "_CN", "_BT", nullptr };
const char* const kSd[] = { "_IN", "_PK", nullptr };
const char* const kIu[] = { "_CA", "_CA", nullptr }; // syllabics, Latin
const char* const kTzm[] = { "_MA", "_DZ", "", "_MA", nullptr };
const char* const kKs[] = { "", "_IN", nullptr };
const char* const kNe[] = { "_NP", "_IN", nullptr };
const char* const kFf[] = { "_NG", "_SN", nullptr };
const char* const kQuz[] = { "_BO", "_EC", "_PE", nullptr };
const char* const kTi[] = { "_ET", "_ER", nullptr };

// Entry n (1-based) is the primary language n of the RTF \lang numbering. A language with
// one sub-language has no list: its locale is the bare code.
const Language kLanguages[kRTFLanguageCount] = {
    { "ar", kAr },
    { "bg", nullptr },
    { "ca", kCa },
    { "zh", kZh },
    { "cs", nullptr },
    { "da", nullptr },
    { "de", kDe },
    { "el", nullptr },
    { "en", kEn },
    { "es", kEs },
    { "fi", nullptr },
    { "fr", kFr },
    { "he", nullptr },
    { "hu", nullptr },
    { "is", nullptr },
    { "it", kIt },
    { "ja", nullptr },
    { "ko", kKo },
    { "nl", kNl },
    { "no", kNo },
    { "pl", nullptr },
    { "pt", kPt },
    { "rm", nullptr },
    { "ro", kRo },
    { "ru", kRu },
    { "sh", kSh },
    { "sk", nullptr },
    { "sq", nullptr },
    { "sv", kSv },
    { "th", nullptr },
    { "tr", nullptr },
    { "ur", kUr },
    { "id", nullptr },
    { "uk", nullptr },
    { "be", nullptr },
    { "sl", nullptr },
    { "et", nullptr },
    { "lv", nullptr },
    { "lt", kLt },
    { "tg", nullptr },
    { "fa", nullptr },
    { "vi", nullptr },
    { "hy", nullptr },
    { "az", kAz },
    { "eu", nullptr },
    { "wen", kWen },
    { "mk", nullptr },
    { "st", nullptr },
    { "ts", nullptr },
    { "tn", kTn },
    { "ven", nullptr },
    { "xh", nullptr },
    { "zu", nullptr },
    { "af", nullptr },
    { "ka", nullptr },
    { "fo", nullptr },
    { "hi", nullptr },
    { "mt", nullptr },
    { "se", kSe },
    { "gd", kGd },
    { "yi", nullptr },
    { "ms", kMs },
    { "kk", nullptr },
    { "ky", nullptr },
    { "sw", nullptr },
    { "tk", nullptr },
    { "uz", kUz },
    { "tt", nullptr },
    { "bn", kBn },
    { "pa", kPa },
    { "gu", nullptr },
    { "or", nullptr },
    { "ta", kTa },
    { "te", nullptr },
    { "kn", nullptr },
    { "ml", nullptr },
    { "as", nullptr },
    { "mr", nullptr },
    { "sa", nullptr },
    { "mn", kMn },
    { "bo", kBo },
    { "cy", nullptr },
    { "km", nullptr },
    { "lo", nullptr },
    { "my", nullptr },
    { "gl", nullptr },
    { "kok", nullptr },
    { "mni", nullptr },
    { "sd", kSd },
    { "syr", nullptr },
    { "si", nullptr },
    { "chr", nullptr },
    { "iu", kIu },
    { "am", nullptr },
    { "tzm", kTzm },
    { "ks", kKs },
    { "ne", kNe },
    { "fy", nullptr },
    { "ps", nullptr },
    { "fil", nullptr },
    { "dv", nullptr },
    { "bin", nullptr },
    { "ff", kFf },
    { "ha", nullptr },
    { "ibb", nullptr },
    { "yo", nullptr },
    { "quz", kQuz },
    { "nso", nullptr },
    { "ba", nullptr },
    { "lb", nullptr },
    { "kl", nullptr },
    { "ig", nullptr },
    { "kr", nullptr },
    { "om", nullptr },
    { "ti", kTi },
    { "gn", nullptr },
    { "haw", nullptr },
    { "la", nullptr },
    { "so", nullptr },
    { "ii", nullptr },
    { "pap", nullptr },
};

} // namespace

// Splits the locale into its leading lowercase letters and the rest, then looks up each part.
// "en_GB" matches row 9 and suffix place 2, giving 9 + 2 * 1024 = 2057. Null, too short or unknown
// input gives 0.
SInt32 RTFLangFromLocale(const char* locale)
{
    if (!locale || std::strlen(locale) < 2)
        return 0;
    // Three letters is the longest code in the table. A fourth lowercase letter falls into the
    // suffix, and a string that starts with anything else leaves the code empty, which matches no
    // row.
    size_t n = 0;
    while (n < 3 && locale[n] >= 'a' && locale[n] <= 'z')
        ++n;
    std::string_view code(locale, n);
    std::string_view suffix(locale + n);
    if (suffix == "_UK")
        suffix = "_GB";
    for (int i = 0; i < kRTFLanguageCount; ++i) {
        if (code != kLanguages[i].code)
            continue;
        SInt32 lang = i + 1;
        if (!suffix.empty() && kLanguages[i].suffixes)
            for (int p = 0; kLanguages[i].suffixes[p]; ++p)
                if (*kLanguages[i].suffixes[p] && suffix == kLanguages[i].suffixes[p])
                    return lang + (p + 1) * 1024;
        // A missing or unlisted suffix does not fail the lookup: "en" and "en_XX" both give
        // sub-language 1, that is 1033.
        return lang + 1024;
    }
    return 0;
}

// Splits the number and joins the code and suffix found at those places: 2057 has primary 9 and
// sub-language 2, hence "en_GB". The caller's buffer must hold kRTFLocaleSize characters.
void LocaleFromRTFLang(SInt32 lang, char locale[kRTFLocaleSize])
{
    locale[0] = 0;
    SInt32 primary = lang & 0x3FF;
    SInt32 sub = (lang >> 10) & 0x3F;
    // The mask leaves no negative values, so this rejects 0 and numbers past the table; the caller
    // then gets the empty string set above.
    if (primary <= 0 || primary > kRTFLanguageCount)
        return;
    const Language& l = kLanguages[primary - 1];
    std::strncpy(locale, l.code, kRTFLocaleSize - 1);
    // strncpy adds no terminator when the source fills the count, so the last byte is set by hand.
    locale[kRTFLocaleSize - 1] = 0;
    if (sub == 0 || !l.suffixes)
        return;
    // Walking to the null, rather than indexing by sub, keeps a sub-language beyond the list from
    // reading past its end. Such a number yields the bare code, as does a place held by "".
    for (int p = 0; l.suffixes[p]; ++p)
        if (p + 1 == sub) {
            // strncat's count leaves out the terminator it adds, hence the extra 1 taken from the
            // space left.
            std::strncat(locale, l.suffixes[p], kRTFLocaleSize - 1 - std::strlen(locale));
            return;
        }
}
