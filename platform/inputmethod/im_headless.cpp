// The scripted input method of the headless backend.
#include "platform/inputmethod/headless_input.h"
#include "platform/inputmethod/im_core.h"

namespace qb::inputmethod {
namespace {

// Only records what it is told, for ResetCount and Focused to read back.
struct HeadlessBinding final : detail::Binding {
    int resets = 0;
    bool focused = false;
    void Activated() override { focused = true; }
    void Deactivated() override { focused = false; }
    void Reset() override { ++resets; }
};

HeadlessBinding* gHeadless = nullptr;

// TheBinding goes first, and an object is made here only if gHeadless is still null afterwards.
HeadlessBinding& H()
{
    detail::TheBinding();
    if (!gHeadless)
        gHeadless = new HeadlessBinding;
    return *gHeadless;
}

} // namespace

// Shares its object with H(), so tests read the same counters that this binding updates.
detail::Binding* detail::MakeHeadlessBinding()
{
    if (!gHeadless)
        gHeadless = new HeadlessBinding;
    return gHeadless;
}

namespace headless {

OSStatus Compose(const std::string& utf8, int cursor, const std::vector<Segment>& segments)
{
    H();
    // The public and internal Segment are separate types, so the fields are copied across.
    std::vector<detail::Segment> s;
    for (auto& seg : segments)
        s.push_back({ seg.start, seg.end, seg.highlighted });
    return detail::PreeditChanged(utf8, cursor, s);
}

OSStatus Cancel()
{
    H();
    return detail::PreeditEnded();
}

OSStatus Confirm(const std::string& utf8)
{
    H();
    return detail::Committed(utf8);
}

bool CaretRect(Rect* global)
{
    Point p;
    SInt16 h = 0;
    if (!detail::CaretLocation(&p, &h))
        return false;
    // One pixel wide, with p.v as the bottom: a caret at v 120, h 40 and height 12 gives top 108,
    // left 40, bottom 120, right 41.
    if (global)
        *global = Rect { SInt16(p.v - h), p.h, p.v, SInt16(p.h + 1) };
    return true;
}

std::string Surrounding() { return detail::SurroundingText(); }
int ResetCount() { return H().resets; }
bool Focused() { return H().focused; }

} // namespace headless
} // namespace qb::inputmethod
