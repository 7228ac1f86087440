// Instance properties and user values.
#include "textengine/engine_fixture.h"
#include "textengine/instance/properties.h"

using namespace ste_test;

// User values and properties live in one collection, which does not exist until the first value is
// set, so lookups and removals are tried both before and after that.
TEST(Properties, UserValuesAndItems)
{
    Engine e(0, false);
    // Starts nonzero to show that a failed lookup clears the result.
    uintptr_t v = 7;
    EXPECT_EQ(SteGetUserValue(1, &v, e.get()), kCollectionItemNotFoundErr);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(SteRemoveProperty(FourCC("Info"), 1, e.get()), kCollectionItemNotFoundErr);

    ASSERT_EQ(SteSetUserValue(1, uintptr_t(&e), e.get()), noErr);
    ASSERT_EQ(SteGetUserValue(1, &v, e.get()), noErr);
    EXPECT_EQ(v, uintptr_t(&e));
    EXPECT_EQ(SteGetUserValue(2, &v, e.get()), kCollectionItemNotFoundErr);
    EXPECT_EQ(v, 0u);

    // Setting twice keeps one item with the second data.
    ASSERT_EQ(SteSetProperty(FourCC("Info"), FourCC("Titl"), 5, "first", e.get()), noErr);
    // Shorter than the first data, so leftover bytes or a stale size would show.
    ASSERT_EQ(SteSetProperty(FourCC("Info"), FourCC("Titl"), 3, "two", e.get()), noErr);
    SInt32 size = 0;
    // A null buffer with no room asks for the size alone.
    ASSERT_EQ(SteGetProperty(FourCC("Info"), FourCC("Titl"), 0, &size, nullptr, e.get()), noErr);
    EXPECT_EQ(size, 3);
    char buffer[8] = {};
    ASSERT_EQ(SteGetProperty(FourCC("Info"), FourCC("Titl"), sizeof buffer, &size, buffer, e.get()), noErr);
    EXPECT_EQ(std::string(buffer, size_t(size)), "two");
    // User value 1 and the title; a duplicate title would make three.
    EXPECT_EQ(CountCollectionItems(e->properties), 2);

    // Removing one never set, once the collection exists.
    EXPECT_EQ(SteRemoveProperty(FourCC("Info"), FourCC("Subj"), e.get()), kCollectionItemNotFoundErr);
    EXPECT_EQ(SteRemoveUserValue(1, e.get()), noErr);
    EXPECT_EQ(SteGetUserValue(1, &v, e.get()), kCollectionItemNotFoundErr);
}
