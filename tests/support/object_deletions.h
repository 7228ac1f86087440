// Records the identifiers an object store announces as deleted.
#pragma once

#include "database/ObjectDB.h"
#include "framework/Collaborator.h"

#include <cstdint>
#include <vector>

namespace qb::test {

class ObjectDeletions : public CCollaborator {
public:
    std::vector<int32_t> ids;
    void OnProviderChange(CCollaborator*, long reason, void* info) override
    {
        if (reason == kObjectDeletedNotice)
            ids.push_back(*static_cast<int32_t*>(info));
    }
};

} // namespace qb::test
