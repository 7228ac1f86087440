/*
 * Checks that FamilyOfFullName turns a face's full name into the number GetFNum gives for its
 * family. The name comes from the fonts fontconfig lists on the machine, so the test skips when
 * none has a full name unlike its family name.
 */
#include "platform/fonts/full_names.h"

#include "platform/fonts/fonts.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>

namespace {

SInt16 FamilyNumber(const std::string& family)
{
    if (family.size() > 255)
        return 0;
    // A length byte and up to 255 characters: "Times" gives p[0] = 5 with its letters from p[1],
    // hence the size check above.
    Str255 p = {};
    p[0] = UInt8(family.size());
    std::memcpy(p + 1, family.data(), family.size());
    SInt16 number = 0;
    GetFNum(p, &number);
    return number;
}

// A full name that differs from its family's name, of a family the font table knows.
bool FindFace(std::string& fullName, std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, nullptr);
    // The empty pattern matches every font in the current configuration.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    bool found = false;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcChar8* f = nullptr;
        FcChar8* full = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &f) == FcResultMatch
            && FcPatternGetString(fonts->fonts[i], FC_FULLNAME, 0, &full) == FcResultMatch
            && std::strcmp(reinterpret_cast<char*>(f), reinterpret_cast<char*>(full)) != 0) {
            // The strings belong to the pattern, so they are copied before the set is destroyed.
            family = reinterpret_cast<char*>(f);
            fullName = reinterpret_cast<char*>(full);
            found = true;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

TEST(FullNames, FaceNameGivesItsFamily)
{
    EXPECT_EQ(FamilyOfFullName(""), 0);
    EXPECT_EQ(FamilyOfFullName("No Such Face Anywhere Bold"), 0);
    std::string fullName, family;
    if (!FindFace(fullName, family))
        GTEST_SKIP() << "no known family with a face of another full name";
    EXPECT_EQ(FamilyOfFullName(fullName.c_str()), FamilyNumber(family)) << fullName;
}

} // namespace
