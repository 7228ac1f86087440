#include "dialog_library_fixture.h"

#include "platform/base/byteio.h"

#include <cstdio>
#include <cstdlib>

namespace vtest {

namespace {

void PutS16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t((v >> 8) & 0xFF));
    out.push_back(uint8_t(v & 0xFF));
}

void PutPString(std::vector<uint8_t>& out, const std::string& s)
{
    out.push_back(uint8_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

} // namespace

std::vector<uint8_t> DLOGBytes(const Rect& bounds, short procID, short itemsID, const std::string& title)
{
    std::vector<uint8_t> dlog;
    for (int v : { bounds.top, bounds.left, bounds.bottom, bounds.right })
        PutS16(dlog, v);
    PutS16(dlog, procID);
    dlog.insert(dlog.end(), { 0, 0, 1, 0 }); // invisible, close box
    dlog.insert(dlog.end(), { 0, 0, 0, 0 }); // reference constant
    PutS16(dlog, itemsID);
    PutPString(dlog, title);
    if (dlog.size() & 1)
        dlog.push_back(0);
    return dlog;
}

void DialogLibraryTest::SetUp()
{
    ViewsTest::SetUp();
    resources = std::make_unique<TestResources>();
    app->onIdle = [this] {
        if (!steps.empty()) {
            auto step = steps.front();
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
        Str255 p0, p1, p2, p3;
        GetParamText(p0, p1, p2, p3);
        alerts.push_back(qb::dialogs::DialogText(dialog));
        return answer;
    });
}

void DialogLibraryTest::TearDown()
{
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
    PutS16(menu, id);
    PutS16(menu, 0);
    PutS16(menu, 0);
    PutS16(menu, 0); // standard definition
    PutS16(menu, 0);
    uint32_t enabled = 0xFFFFFFFF;
    for (size_t i = 0; i < items.size() && i < 31; ++i)
        if (!items[i].empty() && items[i][0] == '(')
            enabled &= ~(1u << (i + 1));
    for (int shift : { 24, 16, 8, 0 })
        menu.push_back(uint8_t(enabled >> shift));
    PutPString(menu, title);
    for (const std::string& item : items) {
        PutPString(menu, item[0] == '(' ? item.substr(1) : item);
        menu.insert(menu.end(), { 0, 0, 0, 0 });
    }
    menu.push_back(0);
    resources->Add(FourCC("MENU"), id, menu);
}

CPDLOGDirector* DialogLibraryTest::MakeDirector(short dlogID, CWindow* parent)
{
    auto* director = new CPDLOGDirector;
    try {
        director->InitFromResource(dlogID, app, parent);
    } catch (...) {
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
