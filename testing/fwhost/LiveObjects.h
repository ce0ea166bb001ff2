// A process-wide count of live test objects: each test class embeds one FwLiveObject, so a test
// can check that every object it made is gone. The count lives in FwTestHost (one per process),
// so objects of the test server module count with those of the test itself. Safe from any thread.
#pragma once

#include <atomic>

#define FWTESTHOST_API __attribute__((visibility("default")))

FWTESTHOST_API int FwLiveObjects();
FWTESTHOST_API void FwLiveObjectMade();
FWTESTHOST_API void FwLiveObjectGone();

class FwLiveObject {
public:
    FwLiveObject() { FwLiveObjectMade(); }
    ~FwLiveObject() { FwLiveObjectGone(); }
    FwLiveObject(const FwLiveObject&) = delete;
    FwLiveObject& operator=(const FwLiveObject&) = delete;
};
