#include "platform/process/gestalt.h"

#include <map>
#include <optional>

namespace {

struct Answer {
    OSType selector;
    SInt32 value;
};

// The constant answers.
constexpr Answer kAnswers[] = {
    // 10.4.0 in BCD: above every version the program compares with (8.5, 9.0, 10.0, 10.2).
    { gestaltSystemVersion, 0x1040 },
    // The theme layer is present (bit 0) ...
    { gestaltAppearanceAttr, 1 << gestaltAppearanceExists },
    // ... at version 1.1, which has theme brushes, cursors, outsets and proportional thumbs.
    { gestaltAppearanceVersion, 0x0110 },
    // A growable heap and launches that can return.
    { gestaltOSAttr, (1 << gestaltSysZoneGrowable) | (1 << gestaltLaunchCanReturn) },
    // Inter-application events, aliases, the edition and help services are all there.
    { gestaltAppleEventsAttr, 1 << gestaltAppleEventsPresent },
    { gestaltAliasMgrAttr, 1 << gestaltAliasMgrPresent },
    { gestaltEditionMgrAttr, 1 << gestaltEditionMgrPresent },
    { gestaltHelpMgrAttr, 1 << gestaltHelpMgrPresent },
    // One script (Roman): the multi-byte and bidirectional paths stay off.
    { gestaltScriptCount, 1 },
    // Drag and drop, with floating windows and translucent drag images.
    { gestaltDragMgrAttr,
        (1 << gestaltDragMgrPresent) | (1 << gestaltDragMgrFloatingWind)
            | (1 << gestaltDragMgrHasImageSupport) },
    // The simple text record at its last version (above 3, above 4, at least 5).
    { gestaltTextEditVersion, gestaltTE6 },
    // The toolkit at 1.6 (the program asks for at least 1.3).
    { gestaltCarbonVersion, 0x0160 },
};

std::map<OSType, qb::process::GestaltProbe>& Probes()
{
    static std::map<OSType, qb::process::GestaltProbe> probes;
    return probes;
}

// Overrides: a value, or nullopt for "does not answer".
std::map<OSType, std::optional<SInt32>>& Overrides()
{
    static std::map<OSType, std::optional<SInt32>> overrides;
    return overrides;
}

} // namespace

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (!response)
        return paramErr;
    *response = 0;
    auto o = Overrides().find(selector);
    if (o != Overrides().end()) {
        if (!o->second)
            return gestaltUndefSelectorErr;
        *response = *o->second;
        return noErr;
    }
    auto p = Probes().find(selector);
    if (p != Probes().end()) {
        SInt32 value = 0;
        bool answered = false;
        try {
            answered = p->second(&value);
        } catch (...) {
            answered = false;
        }
        if (!answered)
            return gestaltUndefSelectorErr;
        *response = value;
        return noErr;
    }
    for (const Answer& a : kAnswers) {
        if (a.selector == selector) {
            *response = a.value;
            return noErr;
        }
    }
    return gestaltUndefSelectorErr;
}

namespace qb::process {

void SetGestaltProbe(OSType selector, GestaltProbe probe)
{
    if (probe)
        Probes()[selector] = probe;
    else
        Probes().erase(selector);
}

void SetGestaltOverride(OSType selector, SInt32 value) { Overrides()[selector] = value; }

void SetGestaltUndefined(OSType selector) { Overrides()[selector] = std::nullopt; }

void ClearGestaltOverrides() { Overrides().clear(); }

} // namespace qb::process
