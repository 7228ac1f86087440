// The in-process clipboard of the headless backend.
#include "platform/scrap/headless_clipboard.h"
#include "platform/scrap/system_clipboard.h"

#include <algorithm>

namespace qb::scrap {
namespace {

// Stands in for the desktop clipboard with plain memory, so copies and pastes can be exercised
// without a display. The scrap calls it through the SystemClipboard interface, while the functions
// in the headless namespace play the other program. The flag ours decides which side is live:
// offered targets are answered through Serve, foreign contents are read directly.
class HeadlessClipboard final : public SystemClipboard {
public:
    bool ours = false;
    std::vector<std::string> offered;
    uint64_t serial = 1;
    headless::Contents foreign;
    headless::Contents stored;

    void Offer(const std::vector<std::string>& targets) override
    {
        ours = true;
        offered = targets;
        foreign.clear();
    }
    bool OwnedByUs() override { return ours; }
    uint64_t ForeignSerial() override { return serial; }
    std::vector<std::string> ForeignTargets() override
    {
        std::vector<std::string> t;
        if (!ours)
            for (auto& [target, bytes] : foreign)
                t.push_back(target);
        return t;
    }
    bool ForeignData(const std::string& target, std::vector<uint8_t>& out) override
    {
        if (ours)
            return false;
        for (auto& [t, bytes] : foreign)
            if (t == target) {
                out = bytes;
                return true;
            }
        return false;
    }
    void Store() override
    {
        stored.clear();
        if (!ours)
            return;
        // Serving may run a promise keeper. Targets that fail are left out, so stored can be
        // shorter than offered.
        for (auto& t : offered) {
            std::vector<uint8_t> bytes;
            if (Serve(t, bytes))
                stored.emplace_back(t, std::move(bytes));
        }
    }
    bool Read(const std::string& target, std::vector<uint8_t>& out)
    {
        if (!ours || std::find(offered.begin(), offered.end(), target) == offered.end())
            return false;
        return Serve(target, out);
    }
};

HeadlessClipboard* gClipboard = nullptr;

HeadlessClipboard& Clip()
{
    // On a headless backend this call also creates gClipboard; the test below covers a backend
    // that uses another clipboard.
    TheSystemClipboard(); // the scrap connects its serve function
    if (!gClipboard)
        gClipboard = new HeadlessClipboard;
    return *gClipboard;
}

} // namespace

SystemClipboard* MakeHeadlessClipboard()
{
    if (!gClipboard)
        gClipboard = new HeadlessClipboard;
    return gClipboard;
}

void ResetHeadlessClipboard()
{
    if (!gClipboard)
        return;
    gClipboard->ours = false;
    gClipboard->offered.clear();
    gClipboard->foreign.clear();
    gClipboard->stored.clear();
    // The new serial makes a scrap that showed the old foreign contents renew itself at its next
    // Sync.
    ++gClipboard->serial;
}

namespace headless {

void SetForeignContents(const Contents& contents)
{
    HeadlessClipboard& c = Clip();
    c.ours = false;
    c.offered.clear();
    c.foreign = contents;
    // Raised even when the contents are the same as before, as a new owner counts as a change.
    ++c.serial;
}

std::vector<std::string> OfferedTargets()
{
    HeadlessClipboard& c = Clip();
    return c.ours ? c.offered : std::vector<std::string> {};
}

bool ReadOffered(const std::string& target, std::vector<uint8_t>& out)
{
    out.clear();
    return Clip().Read(target, out);
}

Contents StoredContents() { return Clip().stored; }

} // namespace headless
} // namespace qb::scrap
