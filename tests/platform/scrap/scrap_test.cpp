// The Scrap Manager on the headless clipboard: round trips in several flavors to and from
// "another program", identity of the current scrap, sender-only flavors, promises, and the
// errors of putting.
#include "platform/images/imagecodec.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictwriter.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/scrap/headless_clipboard.h"
#include "platform/scrap/scrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hl = qb::scrap::headless;
using qb::flavors::PrivateTarget;

// Runs the scrap calls against a headless clipboard that plays the other program: it can take over
// with given targets, and it can read what we offer. A typical test clears the scrap to own it,
// puts flavors or promises, then reads them from inside by type and from outside by target name.
// The scrap reference ties the steps together. Clearing or a new owner replaces it and the old one
// is refused, so it has to be fetched again after either.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class Scrap : public ::testing::Test {
protected:
    // The current scrap belongs to no object a test could own, so what one test left behind would
    // reach the next without this.
    void SetUp() override { qb::scrap::ResetForTesting(); }

    static ScrapRef Current()
    {
        ScrapRef s = nullptr;
        EXPECT_EQ(GetCurrentScrap(&s), noErr);
        return s;
    }
    // The reference is fetched after clearing, since one taken before would be refused with
    // badScrapRefErr.
    static ScrapRef Cleared()
    {
        EXPECT_EQ(ClearCurrentScrap(), noErr);
        return Current();
    }
    // A failed ASSERT returns from this helper only; the test that called it goes on. It also
    // requires the helper to return void.
    static void Put(ScrapRef s, ScrapFlavorType type, const std::string& data, ScrapFlavorFlags flags = 0)
    {
        ASSERT_EQ(PutScrapFlavor(s, type, flags, Size(data.size()), data.data()), noErr);
    }
    // The flavor's bytes, or the status as text.
    static std::string Get(ScrapRef s, ScrapFlavorType type)
    {
        // Asks for the size, makes room, then reads. A promise of unknown size runs its keeper in
        // the first call, one with a stated size in the second, so either call may give the
        // failing status.
        Size size = 0;
        if (OSStatus st = GetScrapFlavorSize(s, type, &size))
            return "error " + std::to_string(st);
        std::string out(size_t(size), '\0');
        if (OSStatus st = GetScrapFlavorData(s, type, &size, out.data()))
            return "error " + std::to_string(st);
        out.resize(size_t(size));
        return out;
    }
    static std::vector<ScrapFlavorInfo> Flavors(ScrapRef s)
    {
        UInt32 n = 0;
        EXPECT_EQ(GetScrapFlavorCount(s, &n), noErr);
        std::vector<ScrapFlavorInfo> info(n);
        // n goes in as the room in the list and comes out as the number of entries filled, hence
        // the trim afterwards.
        EXPECT_EQ(GetScrapFlavorInfoList(s, &n, info.data()), noErr);
        info.resize(n);
        return info;
    }
    static std::string Offered(const std::string& target)
    {
        std::vector<uint8_t> out;
        if (!hl::ReadOffered(target, out))
            return "<none>";
        return Str(out);
    }
};

// Two pixels side by side that differ in each colour channel, so swapped channels or columns would
// show.
std::vector<uint8_t> SmallPicture()
{
    const uint32_t px[2] = { 0xFF102030, 0xFFA0B0C0 };
    return qb::pict::PictureFromPixels(px, 2, 1, 2);
}

TEST_F(Scrap, OurFlavorsReachAnotherProgramConverted)
{
    ScrapRef s = Cleared();
    Put(s, FourCC("TEXT"), "one\rtwo \x8E");
    // Without the length, the literal would end at its leading NUL and give an empty string.
    Put(s, FourCC("styl"), std::string("\x00\x01", 2));
    Put(s, FourCC("RTF "), "{\\rtf1 one}");
    auto pict = SmallPicture();
    ASSERT_EQ(PutScrapFlavor(s, FourCC("PICT"), 0, Size(pict.size()), pict.data()), noErr);

    // Four flavors make seven targets: three for text, one private, two for RTF and one for the
    // picture, in the order the flavors were put.
    EXPECT_EQ(hl::OfferedTargets(),
        (std::vector<std::string> { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
            PrivateTarget(FourCC("styl")), "text/rtf", "application/rtf", "image/png" }));
    EXPECT_EQ(Offered("UTF8_STRING"), "one\ntwo \xC3\xA9");
    EXPECT_EQ(Offered(PrivateTarget(FourCC("styl"))), std::string("\x00\x01", 2));
    EXPECT_EQ(Offered("application/rtf"), "{\\rtf1 one}");
    EXPECT_EQ(Offered("text/html"), "<none>");
    std::vector<uint8_t> png;
    ASSERT_TRUE(hl::ReadOffered("image/png", png));
    qb::images::Raster r;
    ASSERT_EQ(qb::images::DecodeImage(png.data(), png.size(), r), noErr);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.at(1, 0) & 0xFFFFFF, 0xA0B0C0u);

    // Our own paste reads the flavors as they were put.
    EXPECT_EQ(Get(s, FourCC("TEXT")), "one\rtwo \x8E");
    EXPECT_EQ(Get(s, FourCC("PICT")), Str(pict));
}

TEST_F(Scrap, AnotherProgramsDataBecomesFlavors)
{
    std::vector<uint8_t> png;
    {
        auto pict = SmallPicture();
        ASSERT_TRUE(qb::flavors::PictureToPng(pict.data(), pict.size(), png));
    }
    // Taken before the other owner appears, to show that its arrival alone changes the reference.
    ScrapRef before = Current();
    hl::SetForeignContents({ { "TARGETS", {} }, { "text/plain;charset=utf-8", Bytes("caf\xC3\xA9\nbar") },
        { PrivateTarget(FourCC("WEcf")), Bytes("12345678") }, { "image/png", png },
        { "text/rtf", Bytes("{\\rtf1}") } });
    ScrapRef s = Current();
    EXPECT_NE(s, before);

    // Four targets with data give five flavors, because the text gives both "TEXT" and "utxt".
    auto info = Flavors(s);
    ASSERT_EQ(info.size(), 5u);
    // The private flavor comes first although the text is listed before it. RTF and the private
    // flavor are not marked translated, as their bytes pass unchanged.
    const OSType order[] = { FourCC("WEcf"), FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), FourCC("PICT") };
    const ScrapFlavorFlags flags[]
        = { 0, kScrapFlavorMaskTranslated, kScrapFlavorMaskTranslated, 0, kScrapFlavorMaskTranslated };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(info[i].flavorType, order[i]) << i;
        EXPECT_EQ(info[i].flavorFlags, flags[i]) << i;
    }
    EXPECT_EQ(Get(s, FourCC("TEXT")), "caf\x8E\rbar");
    EXPECT_EQ(Get(s, FourCC("utxt")), std::string("\0c\0a\0f\0\xE9\0\r\0b\0a\0r", 16));
    EXPECT_EQ(Get(s, FourCC("WEcf")), "12345678");
    EXPECT_EQ(Get(s, FourCC("RTF ")), "{\\rtf1}");
    std::string pict = Get(s, FourCC("PICT"));
    std::vector<uint8_t> png2;
    ASSERT_TRUE(qb::flavors::PictureToPng(reinterpret_cast<const uint8_t*>(pict.data()), pict.size(), png2));
    // The pictures are compared as decoded pixels, since two encodings of one image need not have
    // equal bytes.
    qb::images::Raster a, b;
    ASSERT_EQ(qb::images::DecodeImage(png.data(), png.size(), a), noErr);
    ASSERT_EQ(qb::images::DecodeImage(png2.data(), png2.size(), b), noErr);
    EXPECT_EQ(a.argb, b.argb);

    EXPECT_EQ(Get(s, FourCC("styl")), "error " + std::to_string(noTypeErr));
    // Nothing of theirs is offered by us.
    EXPECT_TRUE(hl::OfferedTargets().empty());
}

TEST_F(Scrap, ForeignDataThatDoesNotConvertIsAbsent)
{
    hl::SetForeignContents({ { "image/png", Bytes("not an image") } });
    ScrapRef s = Current();
    ScrapFlavorFlags f = 0;
    // The flags are answered from the target's name alone, so the flavor still looks present.
    // Asking for the size needs the converted bytes; when that fails the flavor is dropped, and
    // the same flags call then gives noTypeErr. The size call must stay between the two.
    EXPECT_EQ(GetScrapFlavorFlags(s, FourCC("PICT"), &f), noErr);
    Size size = 0;
    EXPECT_EQ(GetScrapFlavorSize(s, FourCC("PICT"), &size), noTypeErr);
    EXPECT_EQ(GetScrapFlavorFlags(s, FourCC("PICT"), &f), noTypeErr);
    EXPECT_TRUE(Flavors(s).empty());
}

TEST_F(Scrap, IdentityChangesOnClearAndOnAnotherOwner)
{
    ScrapRef a = Current();
    EXPECT_EQ(Current(), a);
    ScrapRef b = Cleared();
    EXPECT_NE(b, a);
    Put(b, FourCC("TEXT"), "x");
    EXPECT_EQ(Current(), b); // putting does not change it

    ScrapFlavorFlags f;
    // An old reference is refused for reading and for putting alike; it is not redirected to the
    // current scrap.
    EXPECT_EQ(GetScrapFlavorFlags(a, FourCC("TEXT"), &f), badScrapRefErr);
    EXPECT_EQ(PutScrapFlavor(a, FourCC("styl"), 0, 1, "s"), badScrapRefErr);

    hl::SetForeignContents({ { "UTF8_STRING", Bytes("y") } });
    ScrapRef c = Current();
    EXPECT_NE(c, b);
    EXPECT_EQ(GetScrapFlavorFlags(b, FourCC("TEXT"), &f), badScrapRefErr);
    hl::SetForeignContents({ { "UTF8_STRING", Bytes("z") } });
    EXPECT_NE(Current(), c); // one foreign owner after another
    EXPECT_EQ(Get(Current(), FourCC("TEXT")), "z");
}

TEST_F(Scrap, SenderOnlyFlavorsStayInsideAndEndWithOwnership)
{
    ScrapRef s = Cleared();
    Put(s, FourCC("KVSO"), "objects", kScrapFlavorMaskSenderOnly);
    Put(s, FourCC("TEXT"), "t");
    EXPECT_EQ(hl::OfferedTargets().size(), 3u); // the text targets only
    EXPECT_EQ(Offered(PrivateTarget(FourCC("KVSO"))), "<none>");
    EXPECT_EQ(Get(s, FourCC("KVSO")), "objects");
    ScrapFlavorFlags f = 0;
    EXPECT_EQ(GetScrapFlavorFlags(s, FourCC("KVSO"), &f), noErr);
    EXPECT_EQ(f, kScrapFlavorMaskSenderOnly);

    // An owner that offers nothing is still a new owner, so the private flavor goes with our
    // ownership.
    hl::SetForeignContents({});
    EXPECT_EQ(GetScrapFlavorFlags(Current(), FourCC("KVSO"), &f), noTypeErr);
    EXPECT_TRUE(Flavors(Current()).empty());
}

// Settings for Keeper and a count of its calls, reached through the user pointer. Tests change the
// settings between reads to get each outcome. It has to outlive any read that may run the keeper,
// which is handed only its address.
struct KeeperLog {
    int calls = 0;
    std::string data = "promised";
    bool keep = true;
    OSStatus answer = noErr;
};

// Keeps a promise by putting data under the requested type. The flags are 0, so it suits only
// promises made with no flags. The status of the put is ignored: if the put is refused, the
// promise stays unkept and the read reports that.
OSStatus Keeper(ScrapRef scrap, ScrapFlavorType type, void* user)
{
    auto* log = static_cast<KeeperLog*>(user);
    ++log->calls;
    if (log->keep)
        PutScrapFlavor(scrap, type, 0, Size(log->data.size()), log->data.data());
    return log->answer;
}

TEST_F(Scrap, PromisesAreKeptOnceWhenFirstNeeded)
{
    KeeperLog log;
    ScrapRef s = Cleared();
    ASSERT_EQ(SetScrapPromiseKeeper(s, Keeper, &log), noErr);
    // Null data makes these puts promises, the first of unknown size and the second of exactly 5
    // bytes.
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), 0, kScrapFlavorSizeUnknown, nullptr), noErr);
    ASSERT_EQ(PutScrapFlavor(s, FourCC("SOUP"), 0, 5, nullptr), noErr);
    EXPECT_EQ(log.calls, 0);

    // A promise with a size tells it without the keeper.
    Size size = 0;
    EXPECT_EQ(GetScrapFlavorSize(s, FourCC("SOUP"), &size), noErr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(log.calls, 0);

    // Another program asking for RTF makes the keeper put it.
    EXPECT_EQ(Offered("text/rtf"), "promised");
    EXPECT_EQ(log.calls, 1);
    // The first request turned the promise into stored data, so neither our own read nor the
    // second RTF target calls the keeper again.
    EXPECT_EQ(Get(s, FourCC("RTF ")), "promised");
    EXPECT_EQ(Offered("application/rtf"), "promised");
    EXPECT_EQ(log.calls, 1);

    // Data of another size than promised does not keep the promise.
    EXPECT_EQ(Get(s, FourCC("SOUP")), "error " + std::to_string(scrapPromiseNotKeptErr));
    EXPECT_EQ(log.calls, 2);
}

TEST_F(Scrap, PromisesThatAreNotKept)
{
    KeeperLog log;
    log.keep = false;
    ScrapRef s = Cleared();
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), 0, kScrapFlavorSizeUnknown, nullptr), noErr);
    // One promise fails in three ways: no keeper, a keeper that puts nothing yet reports success,
    // and a keeper with an error of its own, which is passed on as it is. A failed read leaves the
    // promise in place, so the next read tries again.
    EXPECT_EQ(Get(s, FourCC("RTF ")), "error " + std::to_string(noScrapPromiseKeeperErr));
    SetScrapPromiseKeeper(s, Keeper, &log);
    EXPECT_EQ(Get(s, FourCC("RTF ")), "error " + std::to_string(scrapPromiseNotKeptErr));
    log.answer = -1;
    EXPECT_EQ(Get(s, FourCC("RTF ")), "error -1");
    // The other program learns no status, only that there is no data.
    EXPECT_EQ(Offered("text/rtf"), "<none>");

    // Clearing removes the keeper.
    s = Cleared();
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), 0, kScrapFlavorSizeUnknown, nullptr), noErr);
    // The log still answers -1, so a keeper that survived the clear would show in the status as
    // well as in the count.
    int before = log.calls;
    EXPECT_EQ(Get(s, FourCC("RTF ")), "error " + std::to_string(noScrapPromiseKeeperErr));
    EXPECT_EQ(log.calls, before);
}

// Replaces the scrap in the middle of a read and reports success, so the read cannot rely on the
// keeper's answer to know that its scrap still exists.
OSStatus ClearingKeeper(ScrapRef, ScrapFlavorType, void*)
{
    ClearCurrentScrap();
    return noErr;
}

TEST_F(Scrap, AKeeperThatClearsTheScrapEndsTheRead)
{
    ScrapRef s = Cleared();
    SetScrapPromiseKeeper(s, ClearingKeeper, nullptr);
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), 0, kScrapFlavorSizeUnknown, nullptr), noErr);
    // The lost scrap is reported as badScrapRefErr and not as a promise that was not kept.
    EXPECT_EQ(Get(s, FourCC("RTF ")), "error " + std::to_string(badScrapRefErr));
    EXPECT_NE(Current(), s);
}

TEST_F(Scrap, CallingInPromisesStoresEverything)
{
    KeeperLog log;
    ScrapRef s = Cleared();
    SetScrapPromiseKeeper(s, Keeper, &log);
    Put(s, FourCC("TEXT"), "a\rb");
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), 0, kScrapFlavorSizeUnknown, nullptr), noErr);
    Put(s, FourCC("KVTO"), "inside", kScrapFlavorMaskSenderOnly);
    // Only RTF is a promise here, so the keeper runs once; the other two flavors already have
    // their data.
    EXPECT_EQ(CallInScrapPromises(), noErr);
    EXPECT_EQ(log.calls, 1);
    auto stored = hl::StoredContents();
    // Three text targets and two for RTF make five; the sender-only flavor is not stored. Index 3
    // is the first entry after the text targets.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0].first, "text/plain;charset=utf-8");
    EXPECT_EQ(Str(stored[0].second), "a\nb");
    EXPECT_EQ(stored[3].first, "text/rtf");
    EXPECT_EQ(Str(stored[3].second), "promised");
}

TEST_F(Scrap, PutRefusesDuplicateMismatchedAndIllegalFlavors)
{
    ScrapRef s = Cleared();
    Put(s, FourCC("TEXT"), "x");
    // A promise of 4 bytes with the sender-only flag. The RTF cases below are judged against that
    // size and that flag.
    ASSERT_EQ(PutScrapFlavor(s, FourCC("RTF "), kScrapFlavorMaskSenderOnly, 4, nullptr), noErr);
    // The cases share one scrap and depend on their order. Refused puts must leave the promise as
    // it was, so that the matching 4 bytes can keep it; the same put once more is then a
    // duplicate. Promising a type again is a duplicate even before its data has come. An unknown
    // size is only for promises, so giving it together with data is refused.
    struct Case {
        ScrapFlavorType type;
        ScrapFlavorFlags flags;
        Size size;
        const char* data;
        OSStatus expected;
    } cases[] = {
        { FourCC("TEXT"), 0, 1, "y", duplicateScrapFlavorErr },
        { FourCC("TEXT"), 0, kScrapFlavorSizeUnknown, nullptr, duplicateScrapFlavorErr },
        { FourCC("RTF "), kScrapFlavorMaskSenderOnly, kScrapFlavorSizeUnknown, nullptr,
            duplicateScrapFlavorErr },
        { FourCC("RTF "), 0, 4, "abcd", scrapFlavorFlagsMismatchErr },
        { FourCC("RTF "), kScrapFlavorMaskSenderOnly, 3, "abc", scrapFlavorSizeMismatchErr },
        { FourCC("styl"), 4, 1, "s", illegalScrapFlavorFlagsErr },
        { FourCC("styl"), 0, -2, nullptr, illegalScrapFlavorSizeErr },
        { FourCC("styl"), 0, kScrapFlavorSizeUnknown, "s", illegalScrapFlavorSizeErr },
        { 0, 0, 1, "s", illegalScrapFlavorTypeErr },
        { FourCC("RTF "), kScrapFlavorMaskSenderOnly, 4, "abcd", noErr },
        { FourCC("RTF "), kScrapFlavorMaskSenderOnly, 4, "abcd", duplicateScrapFlavorErr },
    };
    for (auto& c : cases)
        EXPECT_EQ(PutScrapFlavor(s, c.type, c.flags, c.size, c.data), c.expected)
            << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(Get(s, FourCC("RTF ")), "abcd");
    // Each "styl" case was refused, so only "TEXT" and "RTF " are there.
    EXPECT_EQ(Flavors(s).size(), 2u);
}

TEST_F(Scrap, ReadsCopyAtMostTheRoomGiven)
{
    ScrapRef s = Cleared();
    Put(s, FourCC("TEXT"), "abcdef");
    char buf[4] = {};
    // n is the room going in and the number of bytes copied coming out. Too little room is no
    // error: six bytes are cut to three.
    Size n = 3;
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("TEXT"), &n, buf), noErr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    n = 0;
    // With no room nothing is written, so a null buffer is accepted; with room for 2 it gives
    // paramErr.
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("TEXT"), &n, nullptr), noErr);
    EXPECT_EQ(n, 0);
    n = 2;
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("TEXT"), &n, nullptr), paramErr);
    n = -1;
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("TEXT"), &n, buf), paramErr);
    // n is still -1: bad room is reported before the missing flavor. With valid room the same call
    // gives noTypeErr.
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("PICT"), &n, buf), paramErr);
    n = 4;
    EXPECT_EQ(GetScrapFlavorData(s, FourCC("PICT"), &n, buf), noTypeErr);

    UInt32 room = 1;
    ScrapFlavorInfo one[1];
    Put(s, FourCC("styl"), "s");
    // Two flavors and room for one: the call succeeds, fills in the flavor put first and reports
    // one entry.
    EXPECT_EQ(GetScrapFlavorInfoList(s, &room, one), noErr);
    EXPECT_EQ(room, 1u);
    EXPECT_EQ(one[0].flavorType, FourCC("TEXT"));
}

TEST_F(Scrap, PuttingIntoAnotherProgramsScrapKeepsItsFlavors)
{
    hl::SetForeignContents({ { "UTF8_STRING", Bytes("theirs") } });
    ScrapRef s = Current();
    // Putting without clearing first adds to the other program's scrap: the reference stays valid
    // and their text can still be read.
    Put(s, FourCC("styl"), "ours");
    EXPECT_EQ(Current(), s);
    EXPECT_EQ(Get(s, FourCC("TEXT")), "theirs");
    // What is offered here is ours, so their text has to be carried over into our offer beside the
    // new flavor.
    EXPECT_EQ(Offered("UTF8_STRING"), "theirs");
    EXPECT_EQ(Offered(PrivateTarget(FourCC("styl"))), "ours");
}

TEST_F(Scrap, PlainTextHelpers)
{
    qb::scrap::PutPlainText("line\rline", 9);
    EXPECT_EQ(Offered("text/plain"), "line\nline");
    // The handle starts empty and is resized to the nine bytes of the text, with the LF turned
    // back into CR.
    Handle h = NewHandle(0);
    ASSERT_TRUE(qb::scrap::GetPlainText(h));
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "line\rline");
    hl::SetForeignContents({ { "TARGETS", {} } });
    EXPECT_FALSE(qb::scrap::GetPlainText(h));
    // The handle remains the caller's to free, whether or not there was text.
    DisposeHandle(h);
}

} // namespace
