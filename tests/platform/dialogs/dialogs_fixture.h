// Shared fixture of the dialog tests: headless windows, a clean queue, a private resource file
// for templates, and no leftover answers.
#pragma once

#include "platform/backend/headless.h"
#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace dlgtest {

// Builds item lists and resource bytes in memory and gives each test the same starting state.
// Items go from Item through ItemList into a handle ready for NewDialog or AppendDITL. The fixture
// clears input, events and answer handlers on both sides of the test body, then disposes of
// windows and closes resource files at the end. A test that needs resources calls OpenResources
// before AddRes, which adds to the current file.
inline std::vector<uint8_t> Pascal(const std::string& s)
{
    // The length is a single byte, so the text must not exceed 255 bytes.
    std::vector<uint8_t> v { uint8_t(s.size()) };
    v.insert(v.end(), s.begin(), s.end());
    return v;
}

inline qb::dialogs::DITLItem Item(Rect r, UInt8 type, const std::string& data)
{
    qb::dialogs::DITLItem item;
    item.rect = r;
    item.type = type;
    item.data = data;
    return item;
}

// PtrToHand copies the bytes into a new handle, so the local vector may go when this returns.
inline Handle ItemList(const std::vector<qb::dialogs::DITLItem>& items)
{
    std::vector<uint8_t> bytes = qb::dialogs::WriteDITL(items);
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, long(bytes.size()));
    return h;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qb::backend::IsHeadless());
        qb::windows::Init();
        qb::headless::DiscardInput();
        qb::events::ResetForTesting();
        Drain();
        qb::dialogs::SetResponder(nullptr);
        qb::dialogs::SetUnexpectedHandler(nullptr);
        ResetAlertStage();
    }
    void TearDown() override
    {
        qb::dialogs::SetResponder(nullptr);
        qb::dialogs::SetUnexpectedHandler(nullptr);
        // A dialog has to go through DisposeDialog so that its items are released with its window.
        for (WindowRef w : qb::windows::AllWindows()) {
            if (DialogRef d = GetDialogFromWindow(w))
                DisposeDialog(d);
            else
                DisposeWindow(w);
        }
        // The files are closed here, before folder_ is destroyed with the fixture.
        qb::res::CloseAllResFiles();
        qb::headless::DiscardInput();
        qb::events::ResetForTesting();
        // An answer that was queued but not used fails the test that queued it.
        EXPECT_EQ(qb::dialogs::PendingAnswers(), 0u);
    }

    static void Drain()
    {
        EventRecord ev;
        while (WaitNextEvent(everyEvent, &ev, 0, nullptr)) {
            // An update event comes back until the window's update region is emptied, which
            // BeginUpdate does; without this pair the loop would not end.
            if (ev.what == updateEvt) {
                auto w = reinterpret_cast<WindowRef>(ev.message);
                BeginUpdate(w);
                EndUpdate(w);
            }
        }
    }

    // A resource file of our own, current and at the top of the chain.
    void OpenResources()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(folder_.Made());
        std::string path = folder_.Path() + "/dialogs.rsrc";
        qb::res::CreateResFileAtPath(path);
        ASSERT_EQ(ResError(), noErr);
        ASSERT_GT(qb::res::OpenResFileAtPath(path, 3), 0);
    }
    // The reference to five chars makes the compiler insist on a four-character type plus its
    // terminator.
    void AddRes(const char (&type)[5], short id, const std::vector<uint8_t>& bytes)
    {
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(bytes.data(), &h, long(bytes.size())), noErr);
        // From here the resource file owns the handle, so it is not disposed of.
        AddResource(h, FourCC(type), id, reinterpret_cast<ConstStr255Param>("\0"));
        ASSERT_EQ(ResError(), noErr);
    }

    // A global point for a point local to the window.
    static Point Global(WindowRef w, Point local)
    {
        // LocalToGlobal works in the current port, so the window's port is set for the conversion
        // and the old one put back.
        GrafPtr old = nullptr;
        GetPort(&old);
        SetPortWindowPort(w);
        LocalToGlobal(&local);
        SetPort(old);
        return local;
    }
    static Point Centre(const Rect& r)
    {
        // A Point holds v before h: the rectangle { 10, 20, 30, 60 } gives v 20, h 40.
        return Point { short((r.top + r.bottom) / 2), short((r.left + r.right) / 2) };
    }

    static std::string ItemText(DialogRef d, DialogItemIndex item)
    {
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(d, item, &type, &h, &r);
        Str255 s;
        GetDialogItemText(h, s);
        return std::string(reinterpret_cast<char*>(s) + 1, s[0]);
    }

    qb::test::TempFolder folder_ { "qb-dlg" };
};

} // namespace dlgtest
