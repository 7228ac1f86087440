// A range of an engine as flavoured text, and flavoured sources inserted into an engine: the
// whole text handed out uncopied, an object alone in a range, the RTF road for sources
// without the engine's own styles, and a source with nothing to insert.
#include "textpanes_fixture.h"

#include "database/FlavoredData.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectReference.h"

#include <memory>

namespace tptest {
namespace {

TEST_F(TextPanesTest, ARangeOfThePaneAsFlavouredText)
{
    CSteText* pane = MakePane();
    InstallReferenceHandlers(pane->GetEngine());
    pane->SetTextBytes("ab", 2, false);
    pane->SetSelection(1, 1, false);
    Handle record = HandleOf(ReferenceRecord(FourCC("PICT"), 0x200000, 0));
    ASSERT_EQ(SteInsertObject(kObjectReferenceKind, record, Point { 0, 0 }, pane->GetEngine()), noErr);

    std::unique_ptr<CFlavoredSteText> whole(pane->MakeFlavoredText());
    bool isCopy = true;
    EXPECT_EQ(whole->GetTextHandle(&isCopy), pane->GetTextHandle()); // the engine's own
    EXPECT_FALSE(isCopy);

    std::unique_ptr<CFlavoredSteText> object(pane->MakeFlavoredRange(1, 2));
    Handle text = object->GetTextHandle(&isCopy);
    EXPECT_TRUE(isCopy);
    EXPECT_EQ(BytesOf(text), (Bytes { 1 }));
    DisposeHandle(text);
    Handle soup = object->GetFlavorHandle(FourCC("SOUP"), &isCopy);
    ASSERT_NE(soup, nullptr);
    Bytes s = BytesOf(soup);
    ASSERT_GE(s.size(), 24u);
    EXPECT_EQ(qb::ByteReader(s.data(), 4).s32(), 0); // one record, at the range's start
    EXPECT_EQ(s.size(), 24u + 34u);
    DisposeHandle(soup);
    std::unique_ptr<CFlavoredSteText> plain(pane->MakeFlavoredRange(0, 1));
    EXPECT_FALSE(plain->HasFlavor(FourCC("SOUP"))); // no object in it
}

TEST_F(TextPanesTest, SourcesWithoutTheEnginesStylesGoThroughRTF)
{
    struct Case {
        const char* name;
        std::vector<std::pair<OSType, std::string>> flavors;
        std::string text;
        OSErr status;
        bool usedStyles;
    };
    const std::string rtf = "{\\rtf1\\ansi {\\b bold} x}";
    const Case cases[] = {
        { "text only", {}, "plain", noErr, false },
        { "RTF beside text", { { FourCC("RTF "), rtf } }, "bold x", noErr, true },
    };
    for (const Case& c : cases) {
        CSteText* pane = MakePane();
        CFlavoredMemoryText source(c.flavors.empty() ? "plain" : "not this text");
        for (const auto& [type, data] : c.flavors)
            source.AddFlavor(type, data.data(), data.size());
        bool used = false;
        EXPECT_EQ(InsertFlavoredIntoText(source, 0, true, true, &used, pane->GetEngine()), c.status)
            << c.name;
        EXPECT_EQ(used, c.usedStyles) << c.name;
        Handle h = pane->CopyTextRange(0, pane->GetTextLength());
        EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), c.text) << c.name;
        DisposeHandle(h);
    }
    // Neither text nor RTF: nothing to insert.
    class Empty : public CFlavoredText {
    public:
        Handle GetOtherFlavor(OSType, bool*) override { return nullptr; }
        Handle GetTextHandle(bool*) override { return nullptr; }
        bool HasOtherFlavor(OSType) override { return false; }
        bool IsUnicode() override { return false; }
    } empty;
    CSteText* pane = MakePane();
    EXPECT_EQ(InsertFlavoredIntoText(empty, 0, true, true, nullptr, pane->GetEngine()), memFullErr);
    EXPECT_EQ(pane->GetTextLength(), 0);
}

} // namespace
} // namespace tptest
