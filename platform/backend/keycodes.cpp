/*
 * Translates between hardware key codes, virtual key codes and characters using fixed tables. One
 * list of key pairs is turned, on first use, into two lookup arrays, one for each direction, which
 * are not changed afterwards. Characters take a separate path: UsLayoutChar first asks
 * SpecialKeyChar for a fixed character and goes to the plain or shifted US table only when there
 * is none, then applies caps lock and control. Codes without a mapping give kNoKey in the key
 * lookups and 0 in the character functions, except that SpecialKeyChar uses -1 to mean that the
 * layout decides.
 */
#include "platform/backend/keycodes.h"

#include "platform/text/utf.h"

#include <array>

namespace qb::backend {
namespace {

// evdev key code -> virtual key code. Ctrl is the command key, Alt option, Super control;
// Insert sits where the extended keyboard had Help.
struct EvdevKey {
    uint16_t evdev;
    uint16_t vk;
};

// Order matters where two hardware keys share a virtual code: the first entry becomes the answer
// of the reverse lookup. Here that concerns kVK_Help, listed under 110 and 138.
constexpr EvdevKey kEvdevKeys[] = {
    { 1, kVK_Escape },
    { 2, kVK_ANSI_1 },
    { 3, kVK_ANSI_2 },
    { 4, kVK_ANSI_3 },
    { 5, kVK_ANSI_4 },
    { 6, kVK_ANSI_5 },
    { 7, kVK_ANSI_6 },
    { 8, kVK_ANSI_7 },
    { 9, kVK_ANSI_8 },
    { 10, kVK_ANSI_9 },
    { 11, kVK_ANSI_0 },
    { 12, kVK_ANSI_Minus },
    { 13, kVK_ANSI_Equal },
    { 14, kVK_Delete },
    { 15, kVK_Tab },
    { 16, kVK_ANSI_Q },
    { 17, kVK_ANSI_W },
    { 18, kVK_ANSI_E },
    { 19, kVK_ANSI_R },
    { 20, kVK_ANSI_T },
    { 21, kVK_ANSI_Y },
    { 22, kVK_ANSI_U },
    { 23, kVK_ANSI_I },
    { 24, kVK_ANSI_O },
    { 25, kVK_ANSI_P },
    { 26, kVK_ANSI_LeftBracket },
    { 27, kVK_ANSI_RightBracket },
    { 28, kVK_Return },
    { 29, kVK_Command },
    { 30, kVK_ANSI_A },
    { 31, kVK_ANSI_S },
    { 32, kVK_ANSI_D },
    { 33, kVK_ANSI_F },
    { 34, kVK_ANSI_G },
    { 35, kVK_ANSI_H },
    { 36, kVK_ANSI_J },
    { 37, kVK_ANSI_K },
    { 38, kVK_ANSI_L },
    { 39, kVK_ANSI_Semicolon },
    { 40, kVK_ANSI_Quote },
    { 41, kVK_ANSI_Grave },
    { 42, kVK_Shift },
    { 43, kVK_ANSI_Backslash },
    { 44, kVK_ANSI_Z },
    { 45, kVK_ANSI_X },
    { 46, kVK_ANSI_C },
    { 47, kVK_ANSI_V },
    { 48, kVK_ANSI_B },
    { 49, kVK_ANSI_N },
    { 50, kVK_ANSI_M },
    { 51, kVK_ANSI_Comma },
    { 52, kVK_ANSI_Period },
    { 53, kVK_ANSI_Slash },
    { 54, kVK_RightShift },
    { 55, kVK_ANSI_KeypadMultiply },
    { 56, kVK_Option },
    { 57, kVK_Space },
    { 58, kVK_CapsLock },
    { 59, kVK_F1 },
    { 60, kVK_F2 },
    { 61, kVK_F3 },
    { 62, kVK_F4 },
    { 63, kVK_F5 },
    { 64, kVK_F6 },
    { 65, kVK_F7 },
    { 66, kVK_F8 },
    { 67, kVK_F9 },
    { 68, kVK_F10 },
    { 69, kVK_ANSI_KeypadClear },
    { 71, kVK_ANSI_Keypad7 },
    { 72, kVK_ANSI_Keypad8 },
    { 73, kVK_ANSI_Keypad9 },
    { 74, kVK_ANSI_KeypadMinus },
    { 75, kVK_ANSI_Keypad4 },
    { 76, kVK_ANSI_Keypad5 },
    { 77, kVK_ANSI_Keypad6 },
    { 78, kVK_ANSI_KeypadPlus },
    { 79, kVK_ANSI_Keypad1 },
    { 80, kVK_ANSI_Keypad2 },
    { 81, kVK_ANSI_Keypad3 },
    { 82, kVK_ANSI_Keypad0 },
    { 83, kVK_ANSI_KeypadDecimal },
    { 86, kVK_ISO_Section },
    { 87, kVK_F11 },
    { 88, kVK_F12 },
    { 96, kVK_ANSI_KeypadEnter },
    { 97, kVK_RightCommand },
    { 98, kVK_ANSI_KeypadDivide },
    { 100, kVK_RightOption },
    { 102, kVK_Home },
    { 103, kVK_UpArrow },
    { 104, kVK_PageUp },
    { 105, kVK_LeftArrow },
    { 106, kVK_RightArrow },
    { 107, kVK_End },
    { 108, kVK_DownArrow },
    { 109, kVK_PageDown },
    { 110, kVK_Help },
    { 111, kVK_ForwardDelete },
    { 113, kVK_Mute },
    { 114, kVK_VolumeDown },
    { 115, kVK_VolumeUp },
    { 117, kVK_ANSI_KeypadEquals },
    { 125, kVK_Control },
    { 126, kVK_RightControl },
    { 138, kVK_Help },
    { 183, kVK_F13 },
    { 184, kVK_F14 },
    { 185, kVK_F15 },
    { 186, kVK_F16 },
    { 187, kVK_F17 },
    { 188, kVK_F18 },
    { 189, kVK_F19 },
    { 190, kVK_F20 },
};

constexpr unsigned kX11Offset = 8; // X11 key code = evdev code + 8

// Both directions are built from the same list, so a key added there shows up in both.
struct Tables {
    // Signed, so that kNoKey (-1) fits beside the real codes.
    std::array<int16_t, 256> toVirtual {};
    std::array<int16_t, 128> toHardware {};
    Tables()
    {
        // The arrays start out as zeros, but 0 is a real virtual code (kVK_ANSI_A). Without this
        // fill, unmapped hardware keys would type as A.
        toVirtual.fill(kNoKey);
        toHardware.fill(kNoKey);
        for (const auto& k : kEvdevKeys) {
            // For the A key, evdev 30 gives hardware code 38, so toVirtual[38] becomes 0 and
            // toHardware[0] becomes 38.
            unsigned hw = k.evdev + kX11Offset;
            if (hw < toVirtual.size())
                toVirtual[hw] = int16_t(k.vk);
            // Keeps the first hardware code found. Help comes from evdev 110 and then 138, that is
            // hardware 118 and 146; both translate to Help, but the reverse lookup gives 118.
            if (k.vk < toHardware.size() && toHardware[k.vk] == kNoKey)
                toHardware[k.vk] = int16_t(hw);
        }
    }
};

const Tables& TheTables()
{
    // Built on the first call; C++ guarantees that the initialization of a local static runs once,
    // even with several threads.
    static const Tables tables;
    return tables;
}

// US layout: unshifted and shifted characters by virtual key code (0 = none).
constexpr char kUsPlain[128] = {
    'a', 's', 'd', 'f', 'h', 'g', 'z', 'x', 'c', 'v', 0, 'b', 'q', 'w', 'e', 'r', // 0-15
    'y', 't', '1', '2', '3', '4', '6', '5', '=', '9', '7', '-', '8', '0', ']', 'o', // 16-31
    'u', '[', 'i', 'p', 0, 'l', 'j', '\'', 'k', ';', '\\', ',', '/', 'n', 'm', '.', // 32-47
    0, ' ', '`', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 48-63
    0, '.', 0, '*', 0, '+', 0, 0, 0, 0, 0, '/', 0, 0, '-', 0, // 64-79
    0, '=', '0', '1', '2', '3', '4', '5', '6', '7', 0, '8', '9', 0, 0, 0, // 80-95
};
// Must stay aligned with kUsPlain, as both are indexed by the same virtual code. The keypad
// entries from 64 on are the same in both, so shift leaves keypad characters alone. Entries past
// the written ones are 0.
constexpr char kUsShifted[128] = {
    'A', 'S', 'D', 'F', 'H', 'G', 'Z', 'X', 'C', 'V', 0, 'B', 'Q', 'W', 'E', 'R', // 0-15
    'Y', 'T', '!', '@', '#', '$', '^', '%', '+', '(', '&', '_', '*', ')', '}', 'O', // 16-31
    'U', '{', 'I', 'P', 0, 'L', 'J', '"', 'K', ':', '|', '<', '?', 'N', 'M', '>', // 32-47
    0, ' ', '~', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 48-63
    0, '.', 0, '*', 0, '+', 0, 0, 0, 0, 0, '/', 0, 0, '-', 0, // 64-79
    0, '=', '0', '1', '2', '3', '4', '5', '6', '7', 0, '8', '9', 0, 0, 0, // 80-95
};

} // namespace

int VirtualKeyForHardwareCode(unsigned hardwareCode)
{
    const auto& t = TheTables();
    return hardwareCode < t.toVirtual.size() ? t.toVirtual[hardwareCode] : kNoKey;
}

// Also gives kNoKey for codes inside the range that no listed key produces, such as kVK_Enter.
int HardwareCodeForVirtualKey(unsigned virtualKey)
{
    const auto& t = TheTables();
    return virtualKey < t.toHardware.size() ? t.toHardware[virtualKey] : kNoKey;
}

// Relies on the modifier codes being contiguous, 54 to 63. Caps lock and kVK_Function lie inside
// that range and count as modifiers too.
bool IsModifierKey(unsigned vk) { return vk >= kVK_RightCommand && vk <= kVK_Function; }

// Left and right keys give the same bit; the separate right-hand bits, such as rightShiftKey, are
// not used here.
UInt16 ModifierBitForKey(unsigned vk)
{
    switch (vk) {
    case kVK_Command:
    case kVK_RightCommand:
        return cmdKey;
    case kVK_Shift:
    case kVK_RightShift:
        return shiftKey;
    case kVK_Option:
    case kVK_RightOption:
        return optionKey;
    case kVK_Control:
    case kVK_RightControl:
        return controlKey;
    default:
        return 0;
    }
}

// Three kinds of result: a positive character for a special key, 0 for a modifier key, which types
// nothing, and -1 when the layout decides. Callers must test the sign, because 0 is a final answer
// and not a request to try the layout.
int SpecialKeyChar(unsigned vk)
{
    switch (vk) {
    case kVK_Return:
        return kReturnCharCode;
    case kVK_Enter:
    case kVK_ANSI_KeypadEnter:
        return kEnterCharCode;
    case kVK_Tab:
        return kTabCharCode;
    case kVK_Delete:
        return kBackspaceCharCode;
    case kVK_ForwardDelete:
        return kDeleteCharCode;
    case kVK_Escape:
        return kEscapeCharCode;
    // Clear and Escape share character code 27, so telling them apart takes the key code.
    case kVK_ANSI_KeypadClear:
        return kClearCharCode;
    case kVK_Home:
        return kHomeCharCode;
    case kVK_End:
        return kEndCharCode;
    case kVK_PageUp:
        return kPageUpCharCode;
    case kVK_PageDown:
        return kPageDownCharCode;
    case kVK_Help:
        return kHelpCharCode;
    case kVK_LeftArrow:
        return kLeftArrowCharCode;
    case kVK_RightArrow:
        return kRightArrowCharCode;
    case kVK_UpArrow:
        return kUpArrowCharCode;
    case kVK_DownArrow:
        return kDownArrowCharCode;
    case kVK_F1:
    case kVK_F2:
    case kVK_F3:
    case kVK_F4:
    case kVK_F5:
    case kVK_F6:
    case kVK_F7:
    case kVK_F8:
    case kVK_F9:
    case kVK_F10:
    case kVK_F11:
    case kVK_F12:
    case kVK_F13:
    case kVK_F14:
    case kVK_F15:
    case kVK_F16:
    case kVK_F17:
    case kVK_F18:
    case kVK_F19:
    case kVK_F20:
    case kVK_VolumeUp:
    case kVK_VolumeDown:
    case kVK_Mute:
        return kFunctionKeyCharCode;
    default:
        return IsModifierKey(vk) ? 0 : -1;
    }
}

// The order of the steps matters: special keys return before any modifier is looked at, so shift
// does not change Return or the arrows. Command and option have no effect on the result.
UInt8 UsLayoutChar(unsigned vk, UInt16 modifiers)
{
    int special = SpecialKeyChar(vk);
    if (special >= 0)
        return UInt8(special);
    // Guards the table lookups below, which have 128 entries.
    if (vk >= 128)
        return 0;
    char c = (modifiers & shiftKey) ? kUsShifted[vk] : kUsPlain[vk];
    // Caps lock affects letters alone: 'a' becomes 'A' but '1' stays '1'. With shift also down the
    // letter is already a capital and stays one.
    if ((modifiers & alphaLock) && c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    // Keeping the low five bits gives the same control character for either case: 'c' (99) and 'C'
    // (67) both become 3. Other characters pass unchanged.
    if ((modifiers & controlKey) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        c = char(c & 0x1F);
    return UInt8(c);
}

UInt8 UnicodeToMacRoman(uint32_t cp)
{
    // The lookup reports a missing character as a negative number, which has to be caught before
    // the cast would turn it into some other byte.
    int byte = text::UnicodeToRomanByte(cp);
    return byte < 0 ? 0 : UInt8(byte);
}

uint32_t MacRomanToUnicode(UInt8 c) { return text::RomanByteToUnicode(c); }

} // namespace qb::backend
