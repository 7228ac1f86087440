// What the dialog library's tests share: dialog, item list, menu and text resources made in the
// test's own resource file, look-ups of items by view ID, and scripted answers for modal loops
// (each step runs when the loop waits with nothing left to deliver).
#pragma once

#include "platform/backend/keycodes.h"
#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"
#include "views/Dialog.h"
#include "views/DialogDirector.h"
#include "views/GeneralText.h"
#include "views/PDLOGDialog.h"
#include "views/PDLOGDirector.h"
#include "views/PatternPanes.h"
#include "views/Window.h"
#include "views_fixture.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vtest {

inline qb::dialogs::DITLItem Item(int type, const Rect& r, const std::string& data)
{
    return qb::dialogs::DITLItem { r, UInt8(type), data };
}
inline qb::dialogs::DITLItem Button(const Rect& r, const std::string& title)
{
    return Item(kButtonDialogItem, r, title);
}

// The bytes of a "DLOG" (invisible, with a close box) naming the item list `itemsID`.
std::vector<uint8_t> DLOGBytes(const Rect& bounds, short procID, short itemsID, const std::string& title);

template <class C> std::string TitleOf(C* control)
{
    Str255 title;
    control->GetTitle(title);
    return std::string(reinterpret_cast<char*>(title + 1), title[0]);
}

inline void Type(const std::string& text)
{
    for (char c : text)
        qb::headless::KeyDownChar(0, uint8_t(c));
}
inline void PressReturn() { qb::headless::KeyDownChar(kVK_Return, 13); }
inline void PressEscape() { qb::headless::KeyDownChar(kVK_Escape, 27); }

class DialogLibraryTest : public ViewsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A "DLOG" naming the "DITL" of the same ID, and that item list.
    void AddDialog(short id, const Rect& bounds, short procID,
        const std::vector<qb::dialogs::DITLItem>& items, const std::string& title = "Test");
    void AddItems(short id, const std::vector<qb::dialogs::DITLItem>& items);
    void AddText(short id, const std::string& text);
    // A "MENU" with the items ("(" first: disabled).
    void AddMenu(short id, const std::string& title, const std::vector<std::string>& items);
    CPDLOGDirector* MakeDirector(short dlogID, CWindow* parent = nullptr);

    template <class T> static T* Find(CDirector* director, long id)
    {
        return dynamic_cast<T*>(director->FindViewByID(id));
    }
    static CPatternPane* dialog_root(CDirector* director)
    {
        auto* dialog = dynamic_cast<CPDLOGDialog*>(director->GetWindow());
        return dialog ? dialog->GetRootPane() : nullptr;
    }
    // The region kind a view was registered with at the root pane, or -1.
    static int RegisteredKind(CPDLOGDialog* dialog, CView* view);

    // Steps for waiting modal loops, in order; without any left, Escape is pressed.
    void Then(std::function<void()> step) { steps.push_back(std::move(step)); }
    // The message texts (first parameter and the alert's own text) of the alerts shown.
    std::vector<std::string> alerts;
    DialogItemIndex answer = 1; // what modal alerts and dialogs are answered with

    std::deque<std::function<void()>> steps;
    std::unique_ptr<TestResources> resources;
    int unscriptedWaits = 0;
};

} // namespace vtest
