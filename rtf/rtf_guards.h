// Scope guards of the RTF component: each restores one piece of state on every exit, normal or
// thrown. None of them can fail, so no destructor throws or hides an error.
#pragma once

#include "platform/memory/memory.h"
#include "textengine/textengine.h"

// A handle's state byte (locked, purgeable), as it was when the guard was made.
class HandleStateRestorer {
public:
    explicit HandleStateRestorer(Handle h)
        : handle_(h)
        , state_(HGetState(h))
    {
    }
    ~HandleStateRestorer() { HSetState(handle_, state_); }
    HandleStateRestorer(const HandleStateRestorer&) = delete;
    HandleStateRestorer& operator=(const HandleStateRestorer&) = delete;

private:
    Handle handle_;
    SInt8 state_;
};

// An engine feature bit, set (1) or cleared (0) by the guard and put back as it was.
class FeatureFlagRestorer {
public:
    FeatureFlagRestorer(SteInstance* inst, SInt16 feature, SInt16 action)
        : inst_(inst)
        , feature_(feature)
        , saved_(SteFeatureFlag(feature, action, inst))
    {
    }
    ~FeatureFlagRestorer() { SteFeatureFlag(feature_, saved_ ? 1 : 0, inst_); }
    FeatureFlagRestorer(const FeatureFlagRestorer&) = delete;
    FeatureFlagRestorer& operator=(const FeatureFlagRestorer&) = delete;
    // The state before the guard.
    bool saved() const { return saved_ != 0; }

private:
    SteInstance* inst_;
    SInt16 feature_;
    SInt16 saved_;
};

// A 32-bit variable, given back its value.
class SavedValueRestorer {
public:
    explicit SavedValueRestorer(UInt32& variable)
        : variable_(variable)
        , saved_(variable)
    {
    }
    ~SavedValueRestorer() { variable_ = saved_; }
    SavedValueRestorer(const SavedValueRestorer&) = delete;
    SavedValueRestorer& operator=(const SavedValueRestorer&) = delete;

private:
    UInt32& variable_;
    UInt32 saved_;
};
