// Internal to platform/scrap: the system clipboard under the scrap. We either own it (and
// answer requests for the targets we offer through the serve function) or another owner does
// (and we read its targets and data).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb::scrap {

class SystemClipboard {
public:
    // Produces the bytes of one offered target; false when it cannot.
    using ServeFn = std::function<bool(const std::string& target, std::vector<uint8_t>& out)>;

    virtual ~SystemClipboard() = default;
    void SetServe(ServeFn serve) { serve_ = std::move(serve); }

    // We own the clipboard from now on, with these targets (may be none).
    virtual void Offer(const std::vector<std::string>& targets) = 0;
    // True while our last offer holds.
    virtual bool OwnedByUs() = 0;
    // Changes whenever another owner takes the clipboard.
    virtual uint64_t ForeignSerial() = 0;
    // Another owner's targets and data (nested waits with gtk).
    virtual std::vector<std::string> ForeignTargets() = 0;
    virtual bool ForeignData(const std::string& target, std::vector<uint8_t>& out) = 0;
    // Hands what we offer to a clipboard manager.
    virtual void Store() = 0;

protected:
    bool Serve(const std::string& target, std::vector<uint8_t>& out)
    {
        return serve_ ? serve_(target, out) : false;
    }

private:
    ServeFn serve_;
};

// The clipboard of this process's backend (made on first use).
SystemClipboard& TheSystemClipboard();

SystemClipboard* MakeHeadlessClipboard();
// Null when the gtk backend is not running.
SystemClipboard* MakeGtkClipboard();
void ResetHeadlessClipboard();

} // namespace qb::scrap
