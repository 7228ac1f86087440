#include "database/PasswordText.h"

#include "database/BlowFish.h"
#include "platform/text/utf.h"

bool PasswordFromUTF8(std::string_view utf8, Str255 out)
{
    out[0] = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t at = 0, length = 0;
    while (at < utf8.size()) {
        qb::text::Decoded d = qb::text::DecodeUTF8(s + at, utf8.size() - at);
        int byte = d.result == qb::text::Decode::Ok ? qb::text::UnicodeToRomanByte(d.cp) : -1;
        // Control characters cannot be typed into a password: a text field holds NUL where a
        // key or a paste gave a character Roman lacks.
        if (byte < 0x20 || byte == 0x7F || length == 255) {
            dbcipher::Wipe(out, 256);
            return false;
        }
        out[++length] = uint8_t(byte);
        at += d.length;
    }
    out[0] = uint8_t(length);
    return length > 0;
}
