// MathKit's library object: its constructor runs when the library is loaded, its destructor
// when it is unloaded. Other parts of the library keep their own load-time objects beside it.
#include "Basic/APP/MathKit/MathKit.h"
#include "Basic/APP/MathKit/detail/KernelPath.h"
#include "Basic/APP/MathKit/detail/SynchPool.h"

int IsMMX()
{
    return 0;
}

namespace mathkit::detail {

int g_nMMX = 0;

namespace {

class CMathKitApp {
public:
    CMathKitApp()
    {
        g_nMMX = IsMMX();
        SelectKernelPath();
        PreparePoolPlatform();
    }
    // The unload hook: stops the worker pool's threads before its records are freed.
    ~CMathKitApp() { TearDownProcessPool(); }
    CMathKitApp(const CMathKitApp&) = delete;
    CMathKitApp& operator=(const CMathKitApp&) = delete;
};

const CMathKitApp theApp;

}  // namespace
}  // namespace mathkit::detail
