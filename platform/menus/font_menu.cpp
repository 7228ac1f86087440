// Font menus: the installed families in name order, each family with several styles leading
// to a submenu of its styles (from fontconfig); the family and style of a chosen item; menus of
// resource names.
#include "platform/fonts/font_table.h"
#include "platform/menus/menus_internal.h"
#include "platform/resources/resources.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace qb::menus {
namespace {

// One entry of a family's style submenu: the classic style bits a choice sets, and the text its
// item shows.
struct FaceStyle {
    FMFontStyle style = 0; // classic bits: bold, italic
    std::string name; // Roman
};

// The classic styles a family has, plain first, each named by its first face.
std::vector<FaceStyle> StylesOf(const std::string& renderFamily)
{
    // Keyed by style, so each of the four bold/italic combinations is kept once, and the map's
    // ascending order puts plain (0) ahead of the others in the result.
    std::map<FMFontStyle, std::string> found;
    if (!FcInit())
        return {};
    FcPattern* pattern
        = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, renderFamily.c_str(), static_cast<char*>(nullptr));
    FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr));
    // The set stays null when the pattern or the object set could not be built. The loop tests for
    // that, and each of the three objects is freed on its own below.
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        // FcPatternGetInteger leaves its output alone when a face lacks the property, so these
        // defaults make such a face count as plain.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
        // Only weights from FC_WEIGHT_BOLD up count as bold, so a demibold upright face competes
        // for the plain entry. Oblique counts as italic because it is not FC_SLANT_ROMAN.
        FMFontStyle style
            = FMFontStyle((weight >= FC_WEIGHT_BOLD ? bold : 0) | (slant != FC_SLANT_ROMAN ? italic : 0));
        FcChar8* name = nullptr;
        std::string roman;
        if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &name) == FcResultMatch && name)
            qb::fonts::Utf8ToRoman(reinterpret_cast<const char*>(name), roman);
        // A face without a style name, or whose name converts to nothing, is named after its style
        // bits.
        if (roman.empty())
            roman = style == 0    ? "Regular"
                : style == bold   ? "Bold"
                : style == italic ? "Italic"
                                  : "Bold Italic";
        auto it = found.find(style);
        // Prefer the shortest name for a style ("Bold" over "Bold Condensed").
        if (it == found.end() || roman.size() < it->second.size())
            found[style] = roman;
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    std::vector<FaceStyle> out;
    for (auto& [style, name] : found)
        out.push_back(FaceStyle { style, name });
    return out;
}

// Orders names without regard to case. The cast to UInt8 matters: a Roman byte above 0x7F could be
// a negative char, which std::tolower does not accept.
bool NameLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(UInt8(x)) < std::tolower(UInt8(y)); });
}

// The families, in name order, without repeated names.
std::vector<qb::fonts::FamilyEntry> SortedFamilies()
{
    std::vector<qb::fonts::FamilyEntry> v = qb::fonts::InstalledFamilies();
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return NameLess(a.name, b.name); });
    // std::unique drops only neighbouring repeats, so the sort has to come first. The comparison
    // is exact: "Abc" and "ABC" both stay.
    v.erase(std::unique(v.begin(), v.end(), [](auto& a, auto& b) { return a.name == b.name; }), v.end());
    // Menu titles and item texts are also handled as Str255, whose length byte holds at most 255.
    v.erase(std::remove_if(v.begin(), v.end(), [](auto& f) { return f.name.empty() || f.name.size() > 255; }),
        v.end());
    return v;
}

// Inserts an item so that it follows the first `after` items. The menu must be live and `after`
// within 0 to the item count, as neither is checked. Callers run Changed once after the whole
// batch.
void Add(MenuRef menu, int after, const std::string& text, FontChoice choice)
{
    MenuState* s = StateOf(menu);
    Item it;
    it.text = text;
    // fontChoices runs parallel to items but can lag behind when items were added another way.
    // With 5 items and 2 choices it is first padded to 5, so both inserts hit the same position.
    s->fontChoices.resize(s->items.size());
    s->items.insert(s->items.begin() + after, it);
    s->fontChoices.insert(s->fontChoices.begin() + after, choice);
}

// How many style submenus CreateStandardFontMenu has made for each menu, kept so that
// UpdateStandardFontMenu can report it later.
std::map<MenuRef, ItemCount>& SubmenuCounts()
{
    static std::map<MenuRef, ItemCount> counts;
    return counts;
}

} // namespace
} // namespace qb::menus

using namespace qb::menus;

OSStatus CreateStandardFontMenu(MenuRef menu, MenuItemIndex afterItem, MenuID firstHierMenuID,
    OptionBits options, ItemCount* outHierMenuCount)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return menuInvalidErr;
    // An index past the end appends, and 0 inserts ahead of the first item.
    int at = std::min<int>(afterItem, int(s->items.size()));
    ItemCount made = 0;
    for (const auto& family : SortedFamilies()) {
        Add(menu, at, family.name, FontChoice { family.number, 0 });
        ++at;
        if (!(options & kHierarchicalFontMenuOption))
            continue;
        std::vector<FaceStyle> styles = StylesOf(family.renderFamily);
        // A submenu with a single style would offer no choice, so such a family stays an ordinary
        // item.
        if (styles.size() < 2)
            continue;
        Str255 title;
        title[0] = UInt8(family.name.size());
        std::copy(family.name.begin(), family.name.end(), title + 1);
        // IDs are used up only by families that get a submenu: starting from 100, the third
        // submenu gets 102.
        MenuID id = MenuID(firstHierMenuID + MenuID(made));
        MenuRef sub = NewMenu(id, title);
        if (!sub)
            return memFullErr;
        for (const FaceStyle& st : styles)
            Add(sub, int(StateOf(sub)->items.size()), st.name, FontChoice { family.number, st.style });
        Changed(sub);
        // The submenu has to be in the submenu list for GetMenuHandle to find it by the ID set on
        // its parent item.
        InsertMenu(sub, hierMenu);
        // `at` was already advanced past the new item, so it now equals that item's number counted
        // from 1.
        SetMenuItemHierarchicalID(menu, MenuItemIndex(at), id);
        ++made;
    }
    // Added up rather than replaced, since one menu can be filled by several calls.
    SubmenuCounts()[menu] += made;
    Changed(menu);
    if (outHierMenuCount)
        *outHierMenuCount = made;
    return noErr;
}

// Rebuilds nothing: it reports the stored total, which is 0 for a menu that never received style
// submenus.
OSStatus UpdateStandardFontMenu(MenuRef menu, ItemCount* outHierMenuCount)
{
    if (!StateOf(menu))
        return menuInvalidErr;
    if (outHierMenuCount)
        *outHierMenuCount = SubmenuCounts()[menu];
    return noErr;
}

// Answers from the choice recorded when the item was added, and otherwise looks the item's text up
// as a family name with plain style. An unknown menu or item, or a null output, gives paramErr.
OSStatus GetFontFamilyFromMenuSelection(
    MenuRef menu, MenuItemIndex item, FMFontFamily* outFontFamily, FMFontStyle* outStyle)
{
    MenuState* s = StateOf(menu);
    Item* it = ItemOf(menu, item);
    if (!s || !it || !outFontFamily || !outStyle)
        return paramErr;
    // ItemOf has already ensured that item is at least 1. The size test is still needed because
    // fontChoices can be shorter than the item list.
    if (size_t(item) <= s->fontChoices.size() && s->fontChoices[item - 1].family != kInvalidFontFamily) {
        *outFontFamily = s->fontChoices[item - 1].family;
        *outStyle = s->fontChoices[item - 1].style;
        return noErr;
    }
    Str255 name;
    GetMenuItemText(menu, short(item), name);
    FMFontFamily family = FMGetFontFamilyFromName(name);
    if (family == kInvalidFontFamily)
        return kFMInvalidFontFamilyErr;
    *outFontFamily = family;
    *outStyle = 0;
    return noErr;
}

// Appends names to the end of the menu; items already there keep their places and are not sorted
// in with the new ones.
void AppendResMenu(MenuRef menu, ResType theType)
{
    MenuState* s = StateOf(menu);
    if (!s)
        return;
    // Both font types list the installed families instead of resources, without style submenus.
    if (theType == FourCC("FONT") || theType == FourCC("FOND")) {
        for (const auto& family : SortedFamilies())
            Add(menu, int(s->items.size()), family.name, FontChoice { family.number, 0 });
        Changed(menu);
        return;
    }
    std::vector<std::string> names;
    // Only the names are wanted, so the resource data is not loaded. The setting is global, so the
    // loop must not return before it is switched back on.
    SetResLoad(false);
    for (ResourceIndex i = 1; i <= CountResources(theType); ++i) {
        Handle h = GetIndResource(theType, i);
        if (!h)
            continue;
        ResID id;
        ResType type;
        Str255 name = {};
        GetResInfo(h, &id, &type, name);
        std::string n(reinterpret_cast<const char*>(name) + 1, name[0]);
        // Unnamed resources and names beginning with '.' or '%' are left out of the menu.
        if (!n.empty() && n[0] != '.' && n[0] != '%')
            names.push_back(n);
    }
    SetResLoad(true);
    std::sort(names.begin(), names.end(), NameLess);
    for (const std::string& n : names)
        Add(menu, int(s->items.size()), n, FontChoice {});
    Changed(menu);
}
