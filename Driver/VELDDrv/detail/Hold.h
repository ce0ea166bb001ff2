// Hold: a framework mutex or semaphore taken for a scope. Held() says whether the wait succeeded
// (a wait can end with a deadlock report); only a taken object is released.
#pragma once

#include "platform/kernel/Dispatcher.h"

namespace velddrv::detail {

template <class Object>
class Hold {
public:
    explicit Hold(Object& object) : object_(object), status_(object.Wait()) {}
    ~Hold()
    {
        if (Held())
            object_.Release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool Held() const { return status_ == kernel::STATUS_SUCCESS; }

private:
    Object& object_;
    kernel::NTSTATUS status_;
};

}  // namespace velddrv::detail
