// Unicode strings and run arrays.
#include "framework/RunArray.h"
#include "framework/UnicodeString.h"
#include "framework_fixture.h"

#include <cstring>

namespace {

using fwtest::FrameworkTest;
using fwtest::gFailedChecks;

// Exercises Unicode strings and run-length arrays with googletest. The string tests turn each
// result into UTF-16 through Units and compare it with a literal, while the run tests flatten the
// array into a vector through RunsOf and match it with Same. Misuse is reported through
// gFailedChecks, so a test that provokes a failed check on purpose counts the entry and then
// clears the list.
std::u16string Units(const CString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.GetChars()), size_t(s.GetLength()));
}

class Strings : public FrameworkTest { };
class Runs : public FrameworkTest {
protected:
    std::vector<RunEntry> RunsOf(const CRunArray& a)
    {
        std::vector<RunEntry> v;
        // Runs are numbered from 1, so the last one is GetRunCount() itself.
        for (long r = 1; r <= a.GetRunCount(); ++r)
            v.push_back(a.GetRun(r));
        return v;
    }
    // Each expected pair is { count, value }: { 5, 720 } means five items of 720.
    static bool Same(const std::vector<RunEntry>& a, const std::vector<std::pair<int, int>>& b)
    {
        // Comparing sizes first keeps b[i] in range below.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].count != b[i].first || a[i].value != b[i].second)
                return false;
        return true;
    }
};

} // namespace

TEST_F(Strings, ConvertFromRomanAndBack)
{
    const UInt8 empty[1] = { 0 };
    CString e(empty);
    EXPECT_EQ(e.GetLength(), 0);
    EXPECT_TRUE(e.HasBuffer()); // a buffer is allocated even for no characters

    // "Café" in Mac OS Roman (0x8E is e acute); 0xDE is the "fi" ligature.
    const UInt8 cafe[] = { 6, 'C', 'a', 'f', 0x8E, ' ', 0xDE };
    // The leading 6 is the Pascal length byte; the six Roman bytes become six UTF-16 units.
    CString s(cafe);
    EXPECT_EQ(Units(s), u"Caf\u00E9 \uFB01");
    Str255 back;
    s.GetPString(back);
    // sizeof cafe is 7, so the length byte is compared along with the characters and the unused
    // tail of back is ignored.
    EXPECT_EQ(std::memcmp(back, cafe, sizeof cafe), 0);

    CString c("Caf\x8E");
    EXPECT_EQ(Units(c), u"Caf\u00E9");
    CFStringRef cf = c.CopyCFString();
    CString fromCF(cf);
    // The copy is owned here and released before the comparison, so fromCF has to stand on its
    // own.
    CFRelease(cf);
    EXPECT_TRUE(fromCF.Equals(c));
}

TEST_F(Strings, NamesOutsideRomanGiveADisplayFormWithoutRaising)
{
    CString s;
    s.AssignUTF8("\xE6\x97\xA5\xE8\xA8\x98 notes \xF0\x9F\x93\x9D"); // CJK, then an emoji
    Str255 display;
    EXPECT_NO_THROW(s.GetPString(display));
    // Only a nonempty length byte is required; the substitute characters are left open.
    EXPECT_GT(display[0], 0);
    EXPECT_EQ(s.GetUTF8(), "\xE6\x97\xA5\xE8\xA8\x98 notes \xF0\x9F\x93\x9D"); // the name itself is kept
}

TEST_F(Strings, ConcatenateWithItselfAndEquality)
{
    CString s("ab");
    // The string is both operands and the destination, so its old text must survive until both
    // halves are read.
    s.Concatenate(s, s);
    EXPECT_EQ(Units(s), u"abab");
    s.Append(CString("c"));
    EXPECT_EQ(Units(s), u"ababc");
    // Same length with a different last unit, then a shorter prefix: neither may compare equal.
    EXPECT_FALSE(s.Equals(CString("ababd")));
    EXPECT_FALSE(s.Equals(CString("abab")));

    // Shorter assignments reuse the buffer.
    long capacity = s.GetCapacity();
    s.Assign(CString("x"));
    EXPECT_EQ(s.GetCapacity(), capacity);
}

TEST_F(Strings, TruncateToWidth)
{
    MakeApp();
    CString fits("Notes");
    EXPECT_FALSE(fits.TruncateToWidth(1000));
    EXPECT_EQ(Units(fits), u"Notes");

    CString lng("A rather long document name for a title bar");
    EXPECT_TRUE(lng.TruncateToWidth(60));
    std::u16string u = Units(lng);
    // back() on an empty string is undefined, so the test stops here if nothing is left.
    ASSERT_FALSE(u.empty());
    EXPECT_EQ(u.back(), u'\u2026');
    // The original has 43 units, so the ellipsis must replace at least one character, not be added
    // to the full text.
    EXPECT_LT(u.size(), size_t(44));
    EXPECT_EQ(u.substr(0, u.size() - 1),
        std::u16string(u"A rather long document name for a title bar").substr(0, u.size() - 1));

    CString none;
    EXPECT_FALSE(none.TruncateToWidth(10)); // no buffer: a failed check
    EXPECT_EQ(gFailedChecks.size(), 1u);
    gFailedChecks.clear();
}

TEST_F(Runs, InsertingAndSettingFollowTheWorkedExamples)
{
    CRunArray a(3);
    a.InsertItems(1, 720, 5);
    EXPECT_TRUE(Same(RunsOf(a), { { 5, 720 } }));
    // Index 6 is one past the five items, so this appends; the new value starts its own run.
    a.InsertItems(6, 500, 1);
    EXPECT_TRUE(Same(RunsOf(a), { { 5, 720 }, { 1, 500 } }));
    a.InsertItems(7, 500, 1);
    EXPECT_TRUE(Same(RunsOf(a), { { 5, 720 }, { 2, 500 } }));
    EXPECT_EQ(a.GetNumItems(), 7);

    CRunArray b(3);
    b.InsertItems(1, 720, 5);
    // Item 3 sits in the middle of five, leaving two items on each side; restoring 720 joins all
    // three runs again, 2 + 1 + 2.
    b.SetItemValue(3, 500);
    EXPECT_TRUE(Same(RunsOf(b), { { 2, 720 }, { 1, 500 }, { 2, 720 } }));
    b.SetItemValue(3, 720);
    EXPECT_TRUE(Same(RunsOf(b), { { 5, 720 } }));

    // The first item of a run takes the previous run's value: it moves into that run.
    CRunArray c(3);
    c.InsertItems(1, 10, 2);
    c.InsertItems(3, 5, 3);
    c.SetItemValue(3, 10);
    EXPECT_TRUE(Same(RunsOf(c), { { 3, 10 }, { 2, 5 } }));

    // Inserting inside a run splits it.
    CRunArray d(3);
    d.InsertItems(1, 7, 4);
    d.InsertItems(2, 9, 2);
    EXPECT_TRUE(Same(RunsOf(d), { { 1, 7 }, { 2, 9 }, { 3, 7 } }));
    EXPECT_EQ(d.GetNumItems(), 6);
}

TEST_F(Runs, SumsAndIndexes)
{
    CRunArray a(3);
    // The items are 10, 10, 5, 5, 5, with running sums 10, 20, 25, 30, 35.
    a.InsertItems(1, 10, 2);
    a.InsertItems(3, 5, 3);
    EXPECT_EQ(a.SumValues(1, 0), 0);
    EXPECT_EQ(a.SumValues(0, a.GetNumItems()), 35);
    EXPECT_EQ(a.SumValues(4, 4), a.GetItemValue(4));
    EXPECT_EQ(a.SumValues(2, 4), 20);
    // An end past the last item stops at the last item.
    EXPECT_EQ(a.SumValues(1, 99), 35);

    struct Case {
        // The answer is the first item whose running sum reaches the given sum: 20 is met at item
        // 2, 21 needs item 3, and 36 exceeds the total, giving -1.
        long sum, index;
    } cases[] = { { 20, 2 }, { 21, 3 }, { 35, 5 }, { 36, -1 }, { 1, 1 }, { 11, 2 } };
    for (const Case& c : cases)
        EXPECT_EQ(a.IndexForSum(c.sum), c.index) << c.sum;
}

TEST_F(Runs, DeletingMergesNeighboursAndBroadcasts)
{
    CRunArray a(3);
    a.InsertItems(1, 1, 2);
    a.InsertItems(3, 2, 1);
    a.InsertItems(4, 1, 2);
    ASSERT_TRUE(Same(RunsOf(a), { { 2, 1 }, { 1, 2 }, { 2, 1 } }));
    // Removing the only 2 brings two runs of 1 together, and they must become one run of four.
    a.DeleteItemAt(3);
    EXPECT_TRUE(Same(RunsOf(a), { { 4, 1 } }));
    EXPECT_EQ(a.GetNumItems(), 4);

    // Starts at -1 so that a reported 0 can be told from no message at all.
    long saw = -1;
    struct Listener : CCollaborator {
        long* saw;
        long reason = 0;
        explicit Listener(long* s)
            : saw(s)
        {
        }
        void OnProviderChange(CCollaborator*, long r, void* info) override
        {
            // info is read as a long only for these two reasons; other messages are ignored.
            if (r == kRunItemsChanged || r == kRunItemChanged) {
                reason = r;
                *saw = *static_cast<long*>(info);
            }
        }
    } listener(&saw);
    listener.DependUpon(&a);
    a.SetItemValue(2, 1); // unchanged, still announced
    EXPECT_EQ(listener.reason, kRunItemChanged);
    EXPECT_EQ(saw, 2);
    a.DeleteAllItems();
    EXPECT_EQ(listener.reason, kRunItemsChanged);
    EXPECT_EQ(saw, 0);
    EXPECT_EQ(a.GetRunCount(), 0);

    EXPECT_EQ(a.GetItemValue(0), 0); // a failed check, nothing read
    EXPECT_EQ(gFailedChecks.size(), 1u);
    gFailedChecks.clear();
    listener.CancelDependency(&a);
}
