// The program's clipboard: private flavours, promises kept when asked for (by us or by another
// program), dropped unkept when the flavour is put again or the scrap changes, and a keeper
// that lives until its own KeepPromise has returned.
#include "textpanes_fixture.h"

#include "platform/memory/memory.h"
#include "platform/scrap/headless_clipboard.h"
#include "textpanes/ScrapPromiseKeeper.h"

namespace tptest {
namespace {

// The test owns the log and the keeper only refers to it, so the counts can still be read after
// the clipboard has deleted the keeper.
struct KeeperLog {
    int kept = 0;
    int deleted = 0;
    // Stays false unless KeepPromise ran to its last line, so a true value also shows that the put
    // inside it returned.
    bool aliveAfterPut = false;
};

// Puts its data through the clipboard, then still reads its own fields: a keeper deleted
// while it works would be read after it is gone.
class TestKeeper : public CScrapPromiseKeeper {
public:
    TestKeeper(KeeperLog& log, std::string data)
        : log(log)
        , data(std::move(data))
    {
    }
    ~TestKeeper() override
    {
        ++log.deleted;
        alive = false;
    }
    void KeepPromise(OSType type) override
    {
        ++log.kept;
        Handle h = nullptr;
        PtrToHand(data.data(), &h, long(data.size()));
        // The put comes while the promise for this same flavour is being kept. A clipboard that
        // deleted the keeper on every put of its flavour would destroy this object in the middle
        // of its own method.
        gScrapDirector->PutDataAndRefresh(type, h);
        // The handle made by PtrToHand stays this method's to dispose of, as in the tests that
        // call PutData.
        DisposeHandle(h);
        log.aliveAfterPut = alive && log.deleted == 0;
    }
    KeeperLog& log;
    std::string data;
    bool alive = true;
};

constexpr OSType kPromised = FourCC("RTF ");

std::string Read(OSType type)
{
    Handle h = nullptr;
    if (!gScrapDirector->GetDataHandle(type, &h))
        return "<none>";
    std::string s(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return s;
}

TEST_F(TextPanesTest, AskingForAPromisedFlavourKeepsThePromiseFirstAndTheKeeperGoesAfterIt)
{
    KeeperLog log;
    clipboard->ClearForScript();
    clipboard->PutPromise(kPromised, new TestKeeper(log, "{\\rtf1 x}"), 0);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 1);
    // Asking for the size alone calls the promise in, because the size is known only from the kept
    // data: the nine bytes of {\rtf1 x}.
    EXPECT_EQ(clipboard->GetDataSize(kPromised), 9);
    EXPECT_EQ(log.kept, 1);
    EXPECT_TRUE(log.aliveAfterPut); // not deleted inside its own KeepPromise
    EXPECT_EQ(log.deleted, 1); // but once it returned
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
    EXPECT_EQ(Read(kPromised), "{\\rtf1 x}");
    EXPECT_EQ(log.kept, 1); // later reads go to the scrap
}

TEST_F(TextPanesTest, AnotherProgramReadingAPromiseGetsTheKeptData)
{
    KeeperLog log;
    clipboard->ClearForScript();
    clipboard->PutPromise(FourCC("TEXT"), new TestKeeper(log, "kept"), 0);
    std::vector<uint8_t> out;
    // The other program asks by MIME target, so the 'TEXT' promise has to be found from that name
    // and kept within this call.
    ASSERT_TRUE(qb::scrap::headless::ReadOffered("text/plain;charset=utf-8", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "kept");
    EXPECT_TRUE(log.aliveAfterPut);
    EXPECT_EQ(log.deleted, 1);
}

TEST_F(TextPanesTest, PuttingAPromisedFlavourAgainDropsTheKeeperUnkept)
{
    KeeperLog log;
    clipboard->ClearForScript();
    clipboard->PutPromise(kPromised, new TestKeeper(log, "old"), 0);
    Handle h = HandleOf({ 'n', 'e', 'w' });
    clipboard->PutData(kPromised, h, false);
    DisposeHandle(h);
    // Put data replaces the promise outright: the old keeper is deleted without being asked, so
    // "old" can never overwrite "new".
    EXPECT_EQ(log.kept, 0);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(Read(kPromised), "new");
}

TEST_F(TextPanesTest, PrivateFlavoursAreSenderOnlyAndNeverOffered)
{
    clipboard->ClearForScript();
    Handle h = HandleOf({ 1, 2, 3 });
    clipboard->PutData(FourCC("KVSO"), h, true);
    DisposeHandle(h);
    ScrapFlavorFlags flags = 0;
    ASSERT_TRUE(ScrapHas(FourCC("KVSO"), nullptr, &flags));
    EXPECT_TRUE(flags & kScrapFlavorMaskSenderOnly);
    // The digits are the bytes of 'KVSO' in hexadecimal, 4b 56 53 4f. A target carrying them would
    // show the private flavour to other programs.
    for (const std::string& target : qb::scrap::headless::OfferedTargets())
        EXPECT_EQ(target.find("4b56534f"), std::string::npos) << target;
}

TEST_F(TextPanesTest, AResumeWithAnotherScrapLeavesNoRecord)
{
    KeeperLog log;
    clipboard->ClearForScript();
    clipboard->PutPromise(kPromised, new TestKeeper(log, "x"), 0);
    clipboard->SuspendDirectors();
    clipboard->ResumeDirectors(); // our own scrap: the promise stays
    EXPECT_EQ(clipboard->PendingPromiseCount(), 1);
    clipboard->SuspendDirectors();
    // The scrap changes hands between suspend and resume, so the resume must drop the promise. Its
    // keeper is deleted unkept, since its data belongs to a scrap that is gone.
    qb::scrap::headless::SetForeignContents({ { "text/plain;charset=utf-8", { 'o' } } });
    clipboard->ResumeDirectors();
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(log.kept, 0);
    EXPECT_EQ(ScrapPromiseKeeperCallback(nullptr, kPromised, clipboard), noErr); // finds nothing to keep
    EXPECT_EQ(log.kept, 0);
}

TEST_F(TextPanesTest, AtExitEveryPromiseIsCalledInForTheClipboardManager)
{
    KeeperLog log;
    clipboard->ClearForScript();
    clipboard->PutPromise(FourCC("TEXT"), new TestKeeper(log, "kept at exit"), 0);
    FlushScrapPromises();
    EXPECT_EQ(log.kept, 1);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
    bool found = false;
    // What counts here is the stored bytes, which remain readable without the keeper, and not
    // merely that the target is on offer.
    for (const auto& [target, bytes] : qb::scrap::headless::StoredContents())
        if (target == "text/plain;charset=utf-8")
            found = std::string(bytes.begin(), bytes.end()) == "kept at exit";
    EXPECT_TRUE(found);
}

TEST_F(TextPanesTest, AKeeperThatFailsReportsItsErrorToTheScrapManager)
{
    class Failing : public CScrapPromiseKeeper {
    public:
        void KeepPromise(OSType) override { RaiseError(-102); }
    };
    clipboard->ClearForScript();
    clipboard->PutPromise(kPromised, new Failing, 0);
    // The error raised in the keeper comes back as the callback's result. Nothing was put for the
    // flavour, so its promise stays on record.
    EXPECT_EQ(ScrapPromiseKeeperCallback(nullptr, kPromised, clipboard), -102);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 1);
}

} // namespace
} // namespace tptest
