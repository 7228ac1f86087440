// One engine feature set for a scope and put back as it was however the scope ends.
#pragma once

#include "textengine/instance/instance.h"

class SteFeatureScope {
public:
    SteFeatureScope(SInt16 feature, bool on, SteInstance* inst)
        : itsFeature(feature)
        , itsInstance(inst)
        , itsWasOn(SteFeatureFlag(feature, on ? 1 : 0, inst) != 0)
    {
    }
    ~SteFeatureScope() { SteFeatureFlag(itsFeature, itsWasOn ? 1 : 0, itsInstance); }
    SteFeatureScope(const SteFeatureScope&) = delete;
    SteFeatureScope& operator=(const SteFeatureScope&) = delete;

private:
    SInt16 itsFeature;
    SteInstance* itsInstance;
    bool itsWasOn;
};
