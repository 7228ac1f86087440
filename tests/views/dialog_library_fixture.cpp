/*
 * Builds dialog, item list, text and menu resources byte by byte in the test's own resource file,
 * and answers modal loops and alerts so that no test waits for a user. A test adds its resources
 * first and then calls MakeDirector, which builds the dialog from them. While a loop is idle, the
 * handler installed by SetUp runs the next queued step, or presses Escape when there is none.
 */
#include "dialog_library_fixture.h"

#include "platform/base/byteio.h"

#include <cstdio>
#include <cstdlib>

namespace vtest {

namespace {

void PutPString(qb::ByteWriter& w, const std::string& s)
{
    w.u8(uint8_t(s.size()));
    w.bytes(s.data(), s.size());
}

} // namespace

std::vector<uint8_t> DLOGBytes(const Rect& bounds, short procID, short itemsID, const std::string& title)
{
    std::vector<uint8_t> dlog;
    qb::ByteWriter w(dlog);
    for (short v : { bounds.top, bounds.left, bounds.bottom, bounds.right })
        w.s16(v);
    w.s16(procID);
    w.u16(0); // invisible
    w.u16(0x0100); // close box
    w.u32(0); // reference constant
    w.s16(itemsID);
    PutPString(w, title);
    w.padTo(2);
    return dlog;
}

void DialogLibraryTest::SetUp()
{
    ViewsTest::SetUp();
    resources = std::make_unique<TestResources>();
    app->onIdle = [this] {
        if (!steps.empty()) {
            auto step = steps.front();
            // The step leaves the queue before it runs, because it may start another modal loop
            // that idles and would otherwise run it again.
            steps.pop_front();
            step();
            return;
        }
        // A loop that does not end by Escape would hang the test: it stops the run instead.
        if (++unscriptedWaits > 50) {
            std::fprintf(stderr, "a modal loop waited without an answer\n");
            std::abort();
        }
        PressEscape();
    };
    qb::dialogs::SetResponder([this](DialogRef dialog, qb::dialogs::ModalKind) {
        alerts.push_back(qb::dialogs::DialogText(dialog));
        return answer;
    });
}

void DialogLibraryTest::TearDown()
{
    // The handler captures this test, so it is removed first. Even one unscripted wait fails the
    // test here.
    app->onIdle = nullptr;
    EXPECT_EQ(unscriptedWaits, 0);
    ViewsTest::TearDown();
    resources.reset();
}

void DialogLibraryTest::AddDialog(short id, const Rect& bounds, short procID,
    const std::vector<qb::dialogs::DITLItem>& items, const std::string& title)
{
    resources->Add(FourCC("DLOG"), id, DLOGBytes(bounds, procID, id, title));
    AddItems(id, items);
}

void DialogLibraryTest::AddItems(short id, const std::vector<qb::dialogs::DITLItem>& items)
{
    resources->Add(FourCC("DITL"), id, qb::dialogs::WriteDITL(items));
}

void DialogLibraryTest::AddText(short id, const std::string& text)
{
    resources->Add(FourCC("TEXT"), id, std::vector<uint8_t>(text.begin(), text.end()));
}

void DialogLibraryTest::AddMenu(short id, const std::string& title, const std::vector<std::string>& items)
{
    std::vector<uint8_t> menu;
    qb::ByteWriter w(menu);
    w.s16(id);
    w.s16(0);
    w.s16(0);
    w.s16(0); // standard definition
    w.s16(0);
    uint32_t enabled = 0xFFFFFFFF;
    // Bit 0 belongs to the menu itself and item i uses bit i + 1: a disabled second item clears
    // bit 2 and gives 0xFFFFFFFB.
    for (size_t i = 0; i < items.size() && i < 31; ++i)
        if (!items[i].empty() && items[i][0] == '(')
            enabled &= ~(1u << (i + 1));
    w.u32(enabled);
    PutPString(w, title);
    for (const std::string& item : items) {
        PutPString(w, item[0] == '(' ? item.substr(1) : item);
        w.u32(0);
    }
    w.u8(0);
    resources->Add(FourCC("MENU"), id, menu);
}

CPDLOGDirector* DialogLibraryTest::MakeDirector(short dlogID, CWindow* parent)
{
    auto* director = new CPDLOGDirector;
    try {
        director->InitFromResource(dlogID, app, parent);
    } catch (...) {
        // The caller owns the director only on success, so a failed one is deleted here before the
        // exception goes on.
        delete director;
        throw;
    }
    return director;
}

int DialogLibraryTest::RegisteredKind(CPDLOGDialog* dialog, CView* view)
{
    CList<CPatternView>* views = dialog->GetRootPane()->GetViews();
    for (long i = 1; views && i <= views->GetNumItems(); ++i)
        if (views->ItemAt(i)->view == view)
            return views->ItemAt(i)->kind;
    return -1;
}

} // namespace vtest
