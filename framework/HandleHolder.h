// Disposes of a handle when the scope ends unless released.
#pragma once

#include "platform/memory/memory.h"

class HandleHolder {
public:
    explicit HandleHolder(Handle h = nullptr)
        : h_(h)
    {
    }
    ~HandleHolder()
    {
        if (h_)
            DisposeHandle(h_);
    }
    HandleHolder(const HandleHolder&) = delete;
    HandleHolder& operator=(const HandleHolder&) = delete;
    Handle get() const { return h_; }
    void reset(Handle h)
    {
        if (h_ && h_ != h)
            DisposeHandle(h_);
        h_ = h;
    }
    Handle release()
    {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_;
};
