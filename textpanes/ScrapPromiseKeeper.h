// A promise keeper: makes the data of one promised clipboard flavour when it is asked for.
#pragma once

#include "framework/Collaborator.h"
#include "platform/base/types.h"

class CScrapPromiseKeeper : public CCollaborator {
public:
    ~CScrapPromiseKeeper() override = default;
    // Puts the promised flavour's data on the application clipboard.
    virtual void KeepPromise(OSType type) = 0;
};
