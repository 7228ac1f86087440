/*
 * Turns a count of local seconds since 1904 into date or time text through ICU. FormatDate and
 * FormatTime each choose one style and switch the other half off, Format moves the count to the
 * Unix epoch, and the Pascal string calls convert the UTF-8 result. A formatter is opened and
 * closed on each call, and a failure gives empty text.
 */
#include "platform/text/dates.h"

#include "platform/text/pstring.h"
#include "platform/text/utf.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// 66 years with 17 leap days are 24107 days, times 86400 seconds.
constexpr int64_t kUnixFrom1904 = 2082844800;

const char* FormatLocale()
{
    const char* backend = std::getenv("QUILLBOX_BACKEND");
    if (backend && std::strcmp(backend, "headless") == 0)
        return "en_US_POSIX";
    return uloc_getDefault();
}

// The seconds count local time already, so they are formatted in UTC, which adds nothing.
std::string Format(UInt32 localSeconds1904, UDateFormatStyle timeStyle, UDateFormatStyle dateStyle)
{
    static const UChar kUTC[] = { 'U', 'T', 'C', 0 };
    UErrorCode e = U_ZERO_ERROR;
    UDateFormat* f = udat_open(timeStyle, dateStyle, FormatLocale(), kUTC, -1, nullptr, 0, &e);
    if (U_FAILURE(e) || !f)
        return {};
    // The signed 64-bit subtraction lets dates before 1970 go negative, and ICU counts in
    // milliseconds.
    UDate when = double(int64_t(localSeconds1904) - kUnixFrom1904) * 1000.0;
    UChar buf[128];
    int32_t n = udat_format(f, when, buf, 128, nullptr, &e);
    udat_close(f);
    if (U_FAILURE(e) || n < 0)
        return {};
    return qb::text::UTF16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(buf), size_t(n)));
}

} // namespace

namespace qb::text {

std::string FormatDate(UInt32 localSeconds1904, DateForm form)
{
    UDateFormatStyle style = form == longDate ? UDAT_FULL : form == abbrevDate ? UDAT_MEDIUM : UDAT_SHORT;
    return Format(localSeconds1904, UDAT_NONE, style);
}

std::string FormatTime(UInt32 localSeconds1904, bool wantSeconds)
{
    return Format(localSeconds1904, wantSeconds ? UDAT_MEDIUM : UDAT_SHORT, UDAT_NONE);
}

} // namespace qb::text

void DateString(long dateTime, DateForm longFlag, Str255 result, Handle)
{
    if (result)
        qb::text::PStrFromUTF8(result, qb::text::FormatDate(UInt32(dateTime), longFlag));
}

void TimeString(long dateTime, Boolean wantSeconds, Str255 result, Handle)
{
    if (result)
        qb::text::PStrFromUTF8(result, qb::text::FormatTime(UInt32(dateTime), wantSeconds));
}
