#include "platform/text/intl.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

char gForcedSeparator = 0;
Handle gIntl0 = nullptr;

bool Headless()
{
    const char* b = std::getenv("QUILLBOX_BACKEND");
    return b && std::strcmp(b, "headless") == 0;
}

char ThousandsSeparator()
{
    if (Headless())
        return ',';
    const struct lconv* lc = std::localeconv();
    if (lc && lc->thousands_sep && lc->thousands_sep[0] && uint8_t(lc->thousands_sep[0]) < 0x80)
        return lc->thousands_sep[0];
    return qb::text::DecimalSeparator() == ',' ? '.' : ',';
}

// The record, field by field (US conventions apart from the separators).
std::vector<uint8_t> MakeIntl0()
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u8(uint8_t(qb::text::DecimalSeparator()));
    w.u8(uint8_t(ThousandsSeparator()));
    w.u8(';'); // list separator
    w.bytes("$\0\0", 3); // currency symbol
    w.u8(0); // currency format
    w.u8(0); // date order: month, day, year
    w.u8(0); // short date format
    w.u8('/'); // date separator
    w.u8(255); // 12-hour clock
    w.u8(0); // time format
    w.bytes("AM\0\0", 4); // morning string
    w.bytes("PM\0\0", 4); // evening string
    w.u8(':'); // time separator
    w.zeros(8); // time suffixes
    w.u8(0); // not metric
    w.u16(0); // region 0 (US), version 0
    return out;
}

} // namespace

Handle GetIntlResource(short theID)
{
    if (theID != 0)
        return nullptr;
    std::vector<uint8_t> rec = MakeIntl0();
    if (!gIntl0 || !qb::memory::IsValidHandle(gIntl0)) {
        gIntl0 = NewHandle(Size(rec.size()));
        if (!gIntl0)
            return nullptr;
    }
    SetHandleSize(gIntl0, Size(rec.size()));
    if (MemError() != noErr || !*gIntl0)
        return nullptr;
    std::memcpy(*gIntl0, rec.data(), rec.size());
    return gIntl0;
}

namespace qb::text {

char DecimalSeparator()
{
    if (gForcedSeparator)
        return gForcedSeparator;
    if (Headless())
        return '.';
    const struct lconv* lc = std::localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0] && uint8_t(lc->decimal_point[0]) < 0x80)
        return lc->decimal_point[0];
    return '.';
}

void SetDecimalSeparator(char separator) { gForcedSeparator = separator; }

} // namespace qb::text
