// The process-wide state of CcmBridge and the two error rules of its functions.
#pragma once

#include <pthread.h>

#include <atomic>
#include <new>
#include <shared_mutex>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraException.h"
#include "platform/com/AtlBase.h"

namespace ccmbridge::detail {

// A reader-writer lock that lets a waiting writer in before new readers: with the platform's
// default preference for readers, threads that convert without pause would keep ReleaseAll
// waiting for ever. Readers must not take it twice on one thread.
class WriterFirstLock {
public:
    WriterFirstLock()
    {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&lock_, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }
    ~WriterFirstLock() { pthread_rwlock_destroy(&lock_); }
    WriterFirstLock(const WriterFirstLock&) = delete;
    WriterFirstLock& operator=(const WriterFirstLock&) = delete;

    void lock() { pthread_rwlock_wrlock(&lock_); }
    void unlock() { pthread_rwlock_unlock(&lock_); }
    void lock_shared() { pthread_rwlock_rdlock(&lock_); }
    void unlock_shared() { pthread_rwlock_unlock(&lock_); }

private:
    pthread_rwlock_t lock_;
};

// Conversions hold `lock` shared while they read the spaces and call the transforms;
// Initialize and ReleaseAll hold it exclusively while they change them.
struct BridgeState {
    WriterFirstLock lock;
    IColorSpace* lab = nullptr;
    IColorSpace* lch = nullptr;
    CComPtr<IColorTransform> xyzToMonitor;
    CComPtr<IColorTransform> monitorToXyz;
    CComPtr<IColorTransform> xyzToLab;
    std::atomic<unsigned char> initialized{0};
};

BridgeState& State();

[[noreturn]] void ThrowConversionError(int line);

// Runs a conversion: any exception of the body becomes COmbraException 4600.
template <class Body>
auto Converting(Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    ThrowConversionError(__LINE__);
}

// The transform's slot 14 with the default intent and no precalculation; a missing transform
// or a failed call throws.
void RunTransform(IColorTransform* transform, DWORD inFormat, const void* in, DWORD outFormat, void* out,
                  LONG count);

}  // namespace ccmbridge::detail
