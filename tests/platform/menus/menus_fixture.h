// Shared fixture of the menu tests on the headless backend: one document window with the menu
// bar strip, a private resource file for "MENU" data, and helpers to build menus and events.
#pragma once

#include "platform/backend/headless.h"
#include "platform/events/event_hooks.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/menus/chrome.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline Point P(short h, short v) { return Point { v, h }; }
inline Point Centre(const Rect& r)
{
    return Point { short((r.top + r.bottom) / 2), short((r.left + r.right) / 2) };
}

// A Pascal string from a C++ string (for calls that take Str255).
struct PStr {
    unsigned char s[256] = {};
    explicit PStr(const std::string& text)
    {
        s[0] = static_cast<unsigned char>(text.size());
        for (size_t i = 0; i < text.size() && i < 255; ++i)
            s[i + 1] = static_cast<unsigned char>(text[i]);
    }
    operator const unsigned char*() const { return s; }
};

inline std::string ItemText(MenuRef m, short item)
{
    Str255 t;
    GetMenuItemText(m, item, t);
    return std::string(reinterpret_cast<const char*>(t) + 1, t[0]);
}

inline long Choice(MenuID id, int item) { return long(id) << 16 | item; }

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qb::backend::IsHeadless());
        qb::menus::Init();
        qb::menus::ResetForTesting();
        qb::events::ResetForTesting();
        qb::headless::DiscardInput();
        Rect content { 100, 100, 400, 600 };
        static const unsigned char title[] = "\x05Notes";
        window_ = NewCWindow(nullptr, &content, title, true, zoomDocProc, kFirstWindowOfClass, true, 0);
        ASSERT_NE(window_, nullptr);
        SelectWindow(window_);
        Drain();
    }

    void TearDown() override
    {
        qb::menus::ResetForTesting();
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        qb::headless::DiscardInput();
        qb::events::ResetForTesting();
        if (resFile_ > 0)
            CloseResFile(resFile_);
    }

    void Drain()
    {
        EventRecord ev;
        while (WaitNextEvent(everyEvent, &ev, 0, nullptr))
            if (ev.what == updateEvt) {
                auto w = reinterpret_cast<WindowRef>(ev.message);
                BeginUpdate(w);
                EndUpdate(w);
            }
    }

    // A menu built from AppendMenu data and put into the bar (or the submenu list).
    MenuRef Menu(MenuID id, const std::string& title, const std::string& items, MenuID before = 0)
    {
        MenuRef m = NewMenu(id, PStr(title));
        EXPECT_NE(m, nullptr);
        AppendMenu(m, PStr(items));
        InsertMenu(m, before);
        return m;
    }

    // Adds a resource to a private resource file (made on first use).
    void AddRes(ResType type, short id, const std::vector<uint8_t>& bytes)
    {
        if (resFile_ <= 0) {
            ASSERT_TRUE(resFolder_.Made());
            const std::string& dir = resFolder_.Path();
            std::string path = dir + "/menus.rsrc";
            qb::res::CreateResFileAtPath(path);
            resFile_ = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
            ASSERT_GT(resFile_, 0);
        }
        UseResFile(resFile_);
        Handle h = NewHandle(Size(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), *h);
        static const unsigned char noName[1] = { 0 };
        AddResource(h, type, id, noName);
        ASSERT_EQ(ResError(), noErr);
    }

    // The colour of a pixel of the window's strip (strip coordinates).
    uint32_t StripPixel(short h, short v)
    {
        qb::backend::PixelBuffer pb = qb::windows::StripPixels(window_);
        return pb.pixels[size_t(v) * size_t(pb.rowBytes / 4) + size_t(h)] & 0xFFFFFF;
    }

    // Does any pixel in the strip area (local to the strip) have this colour?
    bool StripHasColour(const Rect& r, const RGBColor& c)
    {
        uint32_t want = (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = r.left; h < r.right; ++h)
                if (StripPixel(h, v) == want)
                    return true;
        return false;
    }

    // The title rectangle local to the strip.
    Rect LocalTitle(MenuID id)
    {
        Rect t = qb::menus::TitleRect(window_, id);
        Rect content {};
        GetWindowBounds(window_, kWindowContentRgn, &content);
        OffsetRect(&t, short(-content.left), short(-(content.top - qb::windows::StripHeight(window_))));
        return t;
    }

    WindowRef window_ = nullptr;
    ResFileRefNum resFile_ = -1;
    qb::test::TempFolder resFolder_ { "qb-menus" }; // the private resource file's folder
};
