// The application's compiled resource file holds what the framework reads at start-up and when
// it reports errors, opened the way the program opens it.
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AppResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref_), noErr) << qb::res::ApplicationResFilePath();
        ASSERT_EQ(ref_, 2);
    }
    void TearDown() override { qb::res::CloseAllResFiles(); }
    ResFileRefNum ref_ = -1;
};

TEST_F(AppResources, IsTheBuiltFile)
{
    EXPECT_EQ(qb::res::ApplicationResFilePath(), std::string(QB_APP_RESOURCES));
}

TEST_F(AppResources, StringsTheFrameworkReads)
{
    struct Entry {
        SInt16 list, index;
    };
    // Error texts, the low-memory warning, the assertion alert, Undo and Redo, task names.
    const Entry entries[] = { { 131, 7 }, { 131, 8 }, { 129, 1 }, { 604, 6 }, { 604, 7 }, { 605, 3 },
        { 605, 4 }, { 605, 5 }, { 128, 3 }, { 128, 4 } };
    Str255 s;
    for (const Entry& e : entries) {
        GetIndString(s, e.list, e.index);
        EXPECT_GT(s[0], 0) << "STR# " << e.list << " " << e.index;
    }
    for (SInt16 i = 1; i <= 15; ++i) {
        GetIndString(s, 130, i);
        EXPECT_GT(s[0], 0) << "STR# 130 " << i;
    }
    StringHandle def = GetString(301);
    ASSERT_NE(def, nullptr);
    EXPECT_GT((*def)[0], 0);
    EXPECT_EQ(HomeResFile(reinterpret_cast<Handle>(def)), 2);

    // An error text, by error code.
    Handle e = GetResource(FourCC("Estr"), -43);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetHandleSize(e), 1 + reinterpret_cast<unsigned char*>(*e)[0]);
}

TEST_F(AppResources, AlertsAndTheirItemLists)
{
    for (ResID id : { 128, 251, 252 }) {
        Handle alrt = GetResource(FourCC("ALRT"), id);
        ASSERT_NE(alrt, nullptr) << id;
        qb::ByteReader r(*alrt, size_t(GetHandleSize(alrt)));
        r.skip(8);
        EXPECT_EQ(r.s16(), id); // the alert's own item list
        Handle ditl = GetResource(FourCC("DITL"), id);
        ASSERT_NE(ditl, nullptr) << id;
        qb::ByteReader d(*ditl, size_t(GetHandleSize(ditl)));
        const int count = d.s16() + 1;
        EXPECT_GE(count, 2);
        // Item 1 is the OK button; a static text shows ^0.
        d.skip(4 + 8);
        EXPECT_EQ(d.u8(), 4);
        std::string all(*ditl, size_t(GetHandleSize(ditl)));
        EXPECT_NE(all.find("^0"), std::string::npos);
        if (id != 128) {
            EXPECT_NE(all.find("^1"), std::string::npos);
        }
    }
}

TEST_F(AppResources, MenuBarAndCursors)
{
    Handle mbar = GetResource(FourCC("MBAR"), 1);
    ASSERT_NE(mbar, nullptr);
    qb::ByteReader r(*mbar, size_t(GetHandleSize(mbar)));
    const int n = r.s16();
    ASSERT_GE(n, 1);
    EXPECT_EQ(r.s16(), 1); // menu 1 first
    for (int i = 1; i < n; ++i)
        EXPECT_NE(GetResource(FourCC("MENU"), r.s16()), nullptr);
    Handle menu1 = GetResource(FourCC("MENU"), 1);
    ASSERT_NE(menu1, nullptr);
    EXPECT_NE(std::string(*menu1, size_t(GetHandleSize(menu1))).find("#1"), std::string::npos);

    for (ResID id : { 1, 4 }) {
        Handle c = GetResource(FourCC("CURS"), id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(GetHandleSize(c), 68);
    }
}

} // namespace
