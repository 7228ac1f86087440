// The built-in coercion table and installed coercion handlers.
#include "ae_test_util.h"

#include <stdexcept>

namespace {

using namespace aetest;

// Installed coercion handlers are global state, so they are cleared on both sides of each test. A
// wildcard handler left behind would otherwise answer in place of the built-in table.
class CoercionTest : public ::testing::Test {
protected:
    void SetUp() override { qb::ae::ResetAppleEventState(); }
    void TearDown() override { qb::ae::ResetAppleEventState(); }
};

// The terminating zero is left out, as descriptor text carries its length separately.
Bytes Str(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// One coercion: the source type and its raw big-endian bytes, the target type, and the error or
// bytes that must come out.
struct Case {
    const char* name;
    DescType from;
    Bytes data;
    DescType to;
    OSErr err;
    Bytes expected; // when err is noErr
};

TEST_F(CoercionTest, BuiltInTable)
{
    // Some byte patterns worked out: the double 40 04 followed by zeros is 2.5, which has no exact
    // integer and so fails as a long. The extended value C0 01 C0 has its sign bit set, exponent
    // 0x4001 - 16383 = 2 and mantissa 1.5, giving -(1.5 * 4) = -6. In Mac Roman 0x8E is e acute
    // and 0xC9 the ellipsis. The surrogate pair D83D DE00 is one character outside Roman, so it
    // becomes a single question mark.
    const Case cases[] = {
        // integers of each size
        { "long to shor", typeSInt32, BE32(5), typeSInt16, noErr, BE16(5) },
        { "long out of shor range", typeSInt32, BE32(70000), typeSInt16, errAECoercionFail, {} },
        { "negative long to magn", typeSInt32, BE32(uint32_t(-1)), typeUInt32, errAECoercionFail, {} },
        { "shor to long", typeSInt16, BE16(uint16_t(-2)), typeSInt32, noErr, BE32(uint32_t(-2)) },
        { "long to comp", typeSInt32, BE32(7), typeSInt64, noErr, { 0, 0, 0, 0, 0, 0, 0, 7 } },
        { "big magn to long", typeUInt32, BE32(0xFFFFFFFF), typeSInt32, errAECoercionFail, {} },
        { "long of 3 bytes", typeSInt32, { 0, 0, 1 }, typeSInt16, errAECorruptData, {} },
        // floating point
        { "long to doub", typeSInt32, BE32(2), typeIEEE64BitFloatingPoint, noErr,
            { 0x40, 0, 0, 0, 0, 0, 0, 0 } },
        { "integral doub to long", typeIEEE64BitFloatingPoint, { 0x40, 0, 0, 0, 0, 0, 0, 0 }, typeSInt32,
            noErr, BE32(2) },
        { "fractional doub to long", typeIEEE64BitFloatingPoint, { 0x40, 0x04, 0, 0, 0, 0, 0, 0 }, typeSInt32,
            errAECoercionFail, {} },
        { "sing to doub", typeIEEE32BitFloatingPoint, BE32(0x3FC00000), typeIEEE64BitFloatingPoint, noErr,
            { 0x3F, 0xF8, 0, 0, 0, 0, 0, 0 } },
        { "doub to exte", typeIEEE64BitFloatingPoint, { 0x40, 0, 0, 0, 0, 0, 0, 0 }, typeExtended, noErr,
            { 0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0 } },
        { "exte to long", typeExtended, { 0xC0, 0x01, 0xC0, 0, 0, 0, 0, 0, 0, 0 }, typeSInt32, noErr,
            BE32(uint32_t(-6)) },
        // numbers and text
        { "long to TEXT", typeSInt32, BE32(uint32_t(-42)), typeChar, noErr, Str("-42") },
        { "doub to TEXT", typeIEEE64BitFloatingPoint, { 0x40, 0x04, 0, 0, 0, 0, 0, 0 }, typeChar, noErr,
            Str("2.5") },
        { "TEXT with spaces to long", typeChar, Str(" 17 "), typeSInt32, noErr, BE32(17) },
        { "TEXT 2.0 to long", typeChar, Str("2.0"), typeSInt32, noErr, BE32(2) },
        { "TEXT word to long", typeChar, Str("abc"), typeSInt32, errAECoercionFail, {} },
        { "utxt digits to long", typeUnicodeText, { 0, '1', 0, '2' }, typeSInt32, noErr, BE32(12) },
        // booleans
        { "bool to TEXT", typeBoolean, { 1 }, typeChar, noErr, Str("true") },
        { "true to bool", typeTrue, {}, typeBoolean, noErr, { 1 } },
        { "fals to bool", typeFalse, {}, typeBoolean, noErr, { 0 } },
        { "long 1 to bool", typeSInt32, BE32(1), typeBoolean, noErr, { 1 } },
        { "long 2 to bool", typeSInt32, BE32(2), typeBoolean, errAECoercionFail, {} },
        { "enum true to bool", typeEnumerated, BE32(typeTrue), typeBoolean, noErr, { 1 } },
        { "bool to enum", typeBoolean, { 0 }, typeEnumerated, noErr, BE32(typeFalse) },
        { "bool to long", typeBoolean, { 1 }, typeSInt32, noErr, BE32(1) },
        { "TEXT FALSE to bool", typeChar, Str("FALSE"), typeBoolean, noErr, { 0 } },
        { "bool of 2 bytes", typeBoolean, { 0, 1 }, typeSInt32, errAECorruptData, {} },
        // four-character codes
        { "type to enum", typeType, Str("docu"), typeEnumerated, noErr, Str("docu") },
        { "long to type", typeSInt32, Str("docu"), typeType, noErr, Str("docu") },
        { "type to TEXT", typeType, Str("cwin"), typeChar, noErr, Str("cwin") },
        { "TEXT to type", typeChar, Str("cwin"), typeType, noErr, Str("cwin") },
        { "short TEXT to type", typeChar, Str("abc"), typeType, errAECoercionFail, {} },
        { "sign to type", typeApplSignature, Str("zMK7"), typeType, noErr, Str("zMK7") },
        { "enum to long", typeEnumerated, Str("yes "), typeSInt32, noErr, Str("yes ") },
        // text types
        { "TEXT to utxt", typeChar, { 'c', 'a', 'f', 0x8E }, typeUnicodeText, noErr,
            { 0, 'c', 0, 'a', 0, 'f', 0x00, 0xE9 } },
        { "utxt to TEXT", typeUnicodeText, { 0x00, 0xE9, 0x20, 0x26 }, typeChar, noErr, { 0x8E, 0xC9 } },
        { "utxt with BOM", typeUnicodeText, { 0xFE, 0xFF, 0, 'x' }, typeChar, noErr, Str("x") },
        { "utxt outside Roman", typeUnicodeText, { 0xD8, 0x3D, 0xDE, 0x00, 0, 'a' }, typeChar, noErr,
            Str("?a") },
        { "utxt of odd size", typeUnicodeText, { 0, 'a', 0 }, typeChar, errAECorruptData, {} },
        { "TEXT to itxt", typeChar, Str("hi"), typeIntlText, noErr, { 0, 0, 0, 0, 'h', 'i' } },
        { "itxt of 10 bytes", typeIntlText, { 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f' }, typeChar, noErr,
            Str("abcdef") },
        { "itxt shorter than its header", typeIntlText, { 0, 0, 0 }, typeChar, errAECorruptData, {} },
        { "utf8 to TEXT", typeUTF8Text, { 0xC3, 0xA9 }, typeChar, noErr, { 0x8E } },
        { "TEXT to utf8", typeChar, { 0x8E }, typeUTF8Text, noErr, { 0xC3, 0xA9 } },
        { "malformed utf8", typeUTF8Text, { 0xC3, 'a' }, typeChar, noErr, Str("?a") },
        // nothing to coerce from
        { "null to TEXT", typeNull, {}, typeChar, errAECoercionFail, {} },
        { "fss  is opaque", typeFSS, Bytes(70, 0), typeChar, errAECoercionFail, {} },
        { "as is", typeFSS, { 1, 2, 3 }, typeWildCard, noErr, { 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        Desc out;
        OSErr err = AECoercePtr(c.from, c.data.data(), Size(c.data.size()), c.to, &out.d);
        // This check does not stop the loop, so one run reports every failing case by its name.
        EXPECT_EQ(err, c.err) << c.name;
        // Contents are compared only if success was both expected and obtained; a mismatch of
        // error codes has already been reported above.
        if (err == noErr && c.err == noErr) {
            // A wildcard target means any type will do, so the result keeps the source type and
            // its bytes.
            EXPECT_EQ(out.d.descriptorType, c.to == typeWildCard ? c.from : c.to) << c.name;
            EXPECT_EQ(DataOf(&out.d), c.expected) << c.name;
        }
        // A failed coercion must leave a null descriptor, so that callers can dispose the result
        // without looking at the error first.
        if (err != noErr) {
            EXPECT_EQ(out.d.descriptorType, typeNull) << c.name;
        }
    }
}

// Fills the caller's empty Desc and returns it, so that a list can be built inside the coercion
// call while the caller's variable still owns it. Index 0 appends, which keeps the items in the
// order given.
Desc* ListOf(Desc* list, std::initializer_list<int32_t> values)
{
    AECreateList(nullptr, 0, false, &list->d);
    for (int32_t v : values) {
        Bytes b = BE32(uint32_t(v));
        AEPutPtr(&list->d, 0, typeSInt32, b.data(), 4);
    }
    return list;
}

TEST_F(CoercionTest, ListsPointsAndRectangles)
{
    // Scripts write points as {h, v} and bounds as {left, top, right, bottom}.
    Desc pt, rect, three, wide, pl, rl;
    Desc ptList, rectList, threeList, wideList;
    // A QuickDraw point stores v before h in 16 bits each, so the list {10, 20} has to come out as
    // 0, 20, 0, 10.
    ASSERT_EQ(AECoerceDesc(&ListOf(&ptList, { 10, 20 })->d, typeQDPoint, &pt.d), noErr);
    EXPECT_EQ(DataOf(&pt.d), (Bytes { 0, 20, 0, 10 }));
    // The rectangle is stored as top, left, bottom, right, so both pairs swap: {1, 2, 3, 4}
    // becomes 2, 1, 4, 3.
    ASSERT_EQ(AECoerceDesc(&ListOf(&rectList, { 1, 2, 3, 4 })->d, typeQDRectangle, &rect.d), noErr);
    EXPECT_EQ(DataOf(&rect.d), (Bytes { 0, 2, 0, 1, 0, 4, 0, 3 }));
    // The item count must fit the target exactly, and each item must fit 16 bits: three items make
    // no point, and 70000 is above 32767.
    EXPECT_EQ(AECoerceDesc(&ListOf(&threeList, { 1, 2, 3 })->d, typeQDPoint, &three.d), errAECoercionFail);
    EXPECT_EQ(AECoerceDesc(&ListOf(&wideList, { 70000, 1 })->d, typeQDPoint, &wide.d), errAECoercionFail);

    // The reverse direction starts from the results above and must restore the script order, h
    // before v and left before top.
    ASSERT_EQ(AECoerceDesc(&pt.d, typeAEList, &pl.d), noErr);
    ASSERT_EQ(AECoerceDesc(&rect.d, typeAEList, &rl.d), noErr);
    // The pairs hold pointers because a Desc cannot be copied, and each list has to be disposed by
    // its own variable.
    for (auto [list, expected] : { std::pair { &pl, std::vector<int32_t> { 10, 20 } },
             std::pair { &rl, std::vector<int32_t> { 1, 2, 3, 4 } } }) {
        long count = 0;
        ASSERT_EQ(AECountItems(&list->d, &count), noErr);
        ASSERT_EQ(size_t(count), expected.size());
        // List items are numbered from 1 but the vector from 0, hence the i - 1 below.
        for (long i = 1; i <= count; ++i) {
            Desc item;
            ASSERT_EQ(AEGetNthDesc(&list->d, i, typeSInt32, nullptr, &item.d), noErr);
            EXPECT_EQ(LongOf(&item.d), expected[size_t(i - 1)]);
        }
    }
}

TEST_F(CoercionTest, SingleItemListsAndRecords)
{
    Desc one, two, value, wrapped, item;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &one.d), noErr);
    // The item is text, so the coercion that follows has to unwrap the list and then parse "7"
    // into a long.
    ASSERT_EQ(AEPutPtr(&one.d, 0, typeChar, "7", 1), noErr);
    ASSERT_EQ(AECoerceDesc(&one.d, typeSInt32, &value.d), noErr); // the one item coerces
    EXPECT_EQ(LongOf(&value.d), 7);
    // The second item goes into a duplicate, so the list in one keeps its single item. With two
    // items there is no single value to coerce, and the call must fail.
    ASSERT_EQ(AEDuplicateDesc(&one.d, &two.d), noErr);
    ASSERT_EQ(AEPutPtr(&two.d, 0, typeChar, "8", 1), noErr);
    Desc none;
    EXPECT_EQ(AECoerceDesc(&two.d, typeSInt32, &none.d), errAECoercionFail);

    ASSERT_EQ(AECoerceDesc(&value.d, typeAEList, &wrapped.d), noErr); // anything becomes a list of one
    long count = 0;
    ASSERT_EQ(AECountItems(&wrapped.d, &count), noErr);
    EXPECT_EQ(count, 1);
    // The wildcard fetches the item as it was stored; LongOf then also confirms that wrapping left
    // it a four-byte long.
    ASSERT_EQ(AEGetNthDesc(&wrapped.d, 1, typeWildCard, nullptr, &item.d), noErr);
    EXPECT_EQ(LongOf(&item.d), 7);

    // Records change type, keeping their fields; they never become scalars.
    Desc rec, insl, back, obj, bad;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &rec.d), noErr);
    // The code is four characters long, so the trailing space counts as part of the value.
    ASSERT_EQ(AEPutKeyPtr(&rec.d, keyAEPosition, typeEnumerated, "end ", 4), noErr);
    ASSERT_EQ(AECoerceDesc(&rec.d, typeInsertionLoc, &insl.d), noErr);
    EXPECT_EQ(insl.d.descriptorType, typeInsertionLoc);
    // Goes back to a plain record, so the field read below has survived two changes of type.
    ASSERT_EQ(AECoerceDesc(&insl.d, typeAERecord, &back.d), noErr);
    Desc pos;
    ASSERT_EQ(AEGetKeyDesc(&back.d, keyAEPosition, typeWildCard, &pos.d), noErr);
    EXPECT_EQ(TextOf(&pos.d), "end ");
    EXPECT_EQ(AECoerceDesc(&rec.d, typeObjectSpecifier, &obj.d), noErr);
    EXPECT_EQ(AECoerceDesc(&rec.d, typeSInt32, &bad.d), errAECoercionFail);
}

// Puts its refcon and the data size into the text, so the result shows which installation answered
// and how many bytes reached it. This handler takes a pointer and a size, while the ones below
// take a descriptor; AEInstallCoercionHandler accepts both forms.
OSErr FileToText(DescType, const void* data, Size size, DescType toType, SRefCon refcon, AEDesc* result)
{
    std::string s = std::to_string(refcon) + ":" + std::to_string(size);
    (void)data;
    return AECreateDesc(toType, s.data(), Size(s.size()), result);
}

// Names the source type in its answer, which shows that the wildcard handler was given the actual
// type: a long yields "any long".
OSErr AnyToText(const AEDesc* from, DescType toType, SRefCon, AEDesc* result)
{
    std::string s = "any " + qb::FourCCString(from->descriptorType);
    return AECreateDesc(toType, s.data(), Size(s.size()), result);
}

// Returns its own error and leaves the result untouched, so the test can tell this code from the
// general coercion failure.
OSErr Refuse(const AEDesc*, DescType, SRefCon, AEDesc*) { return errAECantSupplyType; }
OSErr Throw(const AEDesc*, DescType, SRefCon, AEDesc*) { throw std::runtime_error("handler failed"); }

TEST_F(CoercionTest, InstalledHandlersComeFirst)
{
    // Runs one coercion and returns its error. The text is emptied on failure, so an answer from
    // an earlier call cannot be mistaken for a new one.
    auto coerce = [](DescType from, const Bytes& data, DescType to, std::string* text) {
        Desc out;
        OSErr err = AECoercePtr(from, data.data(), Size(data.size()), to, &out.d);
        *text = err == noErr ? TextOf(&out.d) : std::string();
        return err;
    };
    std::string text;
    // Both this handler and the wildcard one installed next match a file coerced to text, which
    // sets up the question of which wins.
    ASSERT_EQ(AEInstallCoercionHandler(typeFSS, typeChar, FileToText, 42), noErr);
    ASSERT_EQ(AEInstallCoercionHandler(typeWildCard, typeChar, AnyToText, 0), noErr);
    EXPECT_EQ(coerce(typeFSS, Bytes(70, 0), typeChar, &text), noErr);
    EXPECT_EQ(text, "42:70"); // the exact pair before the wildcard
    EXPECT_EQ(coerce(typeSInt32, BE32(1), typeChar, &text), noErr);
    EXPECT_EQ(text, "any long"); // a handler before the built-in table
    // Both handlers were installed for text only, so a short still comes from the built-in table.
    // Its two bytes are not readable text, so just the error is checked.
    EXPECT_EQ(coerce(typeSInt32, BE32(1), typeSInt16, &text), noErr); // other targets unaffected

    // The pair already has a handler, and the new refcon shows that the old entry is gone: three
    // bytes now give "7:3" instead of "42:3".
    ASSERT_EQ(AEInstallCoercionHandler(typeFSS, typeChar, FileToText, 7), noErr); // replaces
    EXPECT_EQ(coerce(typeFSS, Bytes(3, 0), typeChar, &text), noErr);
    EXPECT_EQ(text, "7:3");

    ASSERT_EQ(AERemoveCoercionHandler(typeWildCard, typeChar), noErr);
    // A second removal finds nothing, which proves that the first one took the entry out.
    EXPECT_EQ(AERemoveCoercionHandler(typeWildCard, typeChar), errAEHandlerNotFound);
    // With the wildcard handler gone, the same coercion falls through to the built-in table and
    // gives the plain number.
    EXPECT_EQ(coerce(typeSInt32, BE32(1), typeChar, &text), noErr);
    EXPECT_EQ(text, "1");

    // A handler's error stands; an exception becomes an error, never crosses the call.
    ASSERT_EQ(AEInstallCoercionHandler(typeFileURL, typeFSS, Refuse, 0), noErr);
    // The handler's code comes back unchanged; it is not turned into errAECoercionFail, and the
    // built-in table does not replace it.
    EXPECT_EQ(coerce(typeFileURL, Str("file:///x"), typeFSS, &text), errAECantSupplyType);
    // Takes the place of Refuse, since the pair of types is the same.
    ASSERT_EQ(AEInstallCoercionHandler(typeFileURL, typeFSS, Throw, 0), noErr);
    EXPECT_EQ(coerce(typeFileURL, Str("file:///x"), typeFSS, &text), errAEEventNotHandled);
}

} // namespace
