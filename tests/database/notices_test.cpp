// Change notices: what one bracket sends for the changes made inside it.
#include "database_fixture.h"

using namespace dbtest;

namespace {

// The member changes is a plain function pointer, so the lambdas in the table cannot capture; they
// get the whole tree as arguments and name only the entries they use.
struct BracketCase {
    const char* what;
    // Makes changes inside one bracket on the tree {A: a1, a2; B: b1; r1, r2}.
    void (*changes)(
        CDBTopic* A, CDBTopic* B, CDBPage* a1, CDBPage* a2, CDBPage* b1, CDBPage* r1, CDBPage* r2);
    const char* code;
    const char* entry1; // name of the entry the notice names ("Root" for the database)
    // Counted from 1 within the entry's parent; the cases that name the database expect 0.
    int16_t index1;
};

class NoticeTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        A = AddTopic(db, "A");
        B = AddTopic(db, "B");
        a1 = AddPage(A, "a1");
        a2 = AddPage(A, "a2");
        b1 = AddPage(B, "b1");
        r1 = AddPage(db, "r1");
        r2 = AddPage(db, "r2");
        listener.notices.clear();
    }
    CDBTopic *A = nullptr, *B = nullptr;
    CDBNotePage *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *r1 = nullptr, *r2 = nullptr;
};

// A Pascal string: the first byte is the length, here 3. A lambda without captures can still reach
// it because it is a global.
Str255 gNewName = { 3, 'n', 'e', 'w' };

// The expected code shows how far a merged notice has to reach. One change keeps its own code,
// several changes to one page give "DAB>", changes within one topic give "DAB2" with that topic,
// and changes spread over topics or lying directly in the root give "DAB1" with the database.
const BracketCase kCases[] = {
    { "one rename is sent as it is",
        [](auto, auto, auto a1, auto, auto, auto, auto) { a1->SetName(gNewName); }, "DABC", "new", 1 },
    { "select and label one page",
        [](auto, auto, auto a1, auto, auto, auto, auto) {
            a1->SetSelected(true);
            a1->SetLabel(3);
        },
        "DAB>", "a1", 1 },
    { "two pages of one topic",
        [](auto, auto, auto a1, auto a2, auto, auto, auto) {
            a1->SetLabel(2);
            a2->SetLabel(5);
        },
        "DAB2", "A", 1 },
    { "pages of two topics",
        [](auto, auto, auto a1, auto, auto b1, auto, auto) {
            a1->SetLabel(2);
            b1->SetLabel(5);
        },
        "DAB1", "Root", 0 },
    { "two pages in the root",
        [](auto, auto, auto, auto, auto, auto r1, auto r2) {
            r1->SetLabel(2);
            r2->SetLabel(5);
        },
        "DAB1", "Root", 0 },
    { "a move between topics alone",
        [](auto A, auto B, auto, auto, auto, auto, auto) { A->MoveEntry(1, 1, B); }, "DABB", "a1", 1 },
    { "a move between topics and a label",
        [](auto A, auto B, auto, auto, auto b1, auto, auto) {
            A->MoveEntry(1, 1, B);
            b1->SetLabel(4);
        },
        "DAB1", "Root", 0 },
    { "a topic renamed, then one of its pages",
        [](auto A, auto, auto a1, auto, auto, auto, auto) {
            // A itself stands in the root, yet its own change and its page's merge to A and not to
            // the database.
            A->SetLabel(1);
            a1->SetLabel(1);
        },
        "DAB2", "A", 1 },
    { "a page added and a page labelled in one topic",
        [](auto A, auto, auto a1, auto, auto, auto, auto) {
            Str255 n = { 1, 'x' };
            A->NewPage(0, nullptr, nullptr, n, 0);
            a1->SetLabel(6);
        },
        "DAB2", "A", 1 },
};

} // namespace

TEST_F(NoticeTest, OneBracketSendsOneMergedNotice)
{
    for (const BracketCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // googletest has already run SetUp once, so the loop tears that tree down first and builds
        // a fresh one for each case; the last SetUp is matched by googletest's own TearDown.
        TearDown();
        SetUp();
        db->DeferChanges(true);
        c.changes(A, B, a1, a2, b1, r1, r2);
        EXPECT_TRUE(listener.notices.empty());
        db->DeferChanges(false);
        ASSERT_EQ(listener.notices.size(), 1u);
        const Notice& n = listener.notices[0];
        EXPECT_EQ(CodeText(n.code), c.code);
        ASSERT_NE(n.info.entry1, nullptr);
        EXPECT_EQ(Name(n.info.entry1), c.entry1);
        EXPECT_EQ(n.info.index1, c.index1);
        // A merged notice of these two codes names one entry only, so the second half of the info
        // has to be empty.
        if (CodeText(n.code) == "DAB1" || CodeText(n.code) == "DAB2") {
            EXPECT_EQ(n.info.entry2, nullptr);
            EXPECT_EQ(n.info.topic2, nullptr);
            EXPECT_EQ(n.info.index2, 0);
        }
    }
}

TEST_F(NoticeTest, NestedBracketsSendAtTheOutermostClose)
{
    db->DeferChanges(true);
    a1->DeferChanges(true); // any entry opens a bracket of its database
    a1->SetLabel(1);
    a1->DeferChanges(false);
    EXPECT_TRUE(listener.notices.empty());
    EXPECT_TRUE(db->HoldsNotice());
    db->DeferChanges(false);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(CodeText(listener.notices[0].code), "DABH");
    EXPECT_EQ(listener.notices[0].info.newLabel, 1);
}

TEST_F(NoticeTest, AThrowingListenerGetsTheHeldNoticeOnce)
{
    listener.throwOnNotice = true;
    db->DeferChanges(true);
    a1->SetLabel(2);
    // The close itself sends the notice, so the listener's exception comes out of this call; the
    // held notice must be dropped all the same.
    EXPECT_THROW(db->DeferChanges(false), CException);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_FALSE(db->HoldsNotice());
    // The next bracket holds nothing of the last one.
    listener.throwOnNotice = false;
    db->DeferChanges(true);
    db->DeferChanges(false);
    EXPECT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(db->DeferDepth(), 0);
}

TEST_F(NoticeTest, NoticesClimbThroughTopicsToTheDataBase)
{
    Listener topicListener;
    topicListener.DependUpon(A);
    a1->SetLabel(7);
    ASSERT_EQ(topicListener.notices.size(), 1u);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(CodeText(listener.notices[0].code), "DABH");
    EXPECT_EQ(listener.notices[0].info.topic1, A);
    EXPECT_EQ(listener.notices[0].info.index1, 1);
    // topicListener is local and is destroyed when the test body ends, so it lets go of A first.
    topicListener.CancelDependency(A);
}

TEST_F(NoticeTest, AnUnknownCodeIsACheckAndMergesAsTheDataBase)
{
    db->DeferChanges(true);
    a1->SetLabel(2);
    DBChangeInfo info;
    // Both changes concern a1, which with known codes would merge to "DAB>"; the unknown code
    // widens the result to the whole database.
    a1->BroadcastEntryChange(a1, FourCC("DABZ"), &info);
    db->DeferChanges(false);
    ASSERT_EQ(failedChecks.size(), 1u);
    EXPECT_EQ(failedChecks[0], "0");
    failedChecks.clear();
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(CodeText(listener.notices[0].code), "DAB1");
}

// The fourth character decides within "DAB": '0' is 0x30, '>' 0x3E and 'O' 0x4F, all inside, while
// 'P' at 0x50 is the first one past. "DAA9" falls below the range because its third character
// weighs more than the '9' that follows.
TEST(NoticeCodes, TheRangeIsTakenAsOneBigEndianNumber)
{
    EXPECT_TRUE(dbnotice::IsDataBaseNotice(FourCC("DAB0")));
    EXPECT_TRUE(dbnotice::IsDataBaseNotice(FourCC("DAB>")));
    EXPECT_TRUE(dbnotice::IsDataBaseNotice(FourCC("DABO")));
    EXPECT_FALSE(dbnotice::IsDataBaseNotice(FourCC("DABP")));
    EXPECT_FALSE(dbnotice::IsDataBaseNotice(FourCC("DAA9")));
}
