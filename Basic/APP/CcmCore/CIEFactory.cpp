/*
 * Builds one factory per illuminant and observer pair, and each factory builds its spaces when
 * they are first asked for. getInstance checks the range, then a once-flag per pair guards the
 * slot in _instance. Inside a factory, lock_ guards the space pointers, so a request either finds
 * a finished space or makes it while others wait.
 */
#include "Basic/APP/CcmCore/CIEFactory.h"

#include <new>

#include "Basic/APP/CcmCore/detail/CIESpaces.h"
#include "Basic/APP/CcmCore/detail/CIETable.h"
#include "Basic/APP/CcmCore/detail/Errors.h"
#include "Basic/APP/CcmCore/detail/WhitePoint.h"

CIEFactory* CIEFactory::_instance[9][2] = {};

namespace {

std::once_flag g_factoryBuilt[kCIEIlluminants][kCIEObservers];

// Turns a failed allocation into the module's own exception. The caller's slot is assigned only
// after this returns, so a throw leaves it null and the next request tries again.
template <typename T, typename... Args>
T* Make(Args&&... args)
{
    T* made = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!made)
        ccm::detail::ThrowOutOfMemory();
    return made;
}

}  // namespace

CIEFactory::CIEFactory(const IWhitePoint* whitePoint) : whitePoint_(whitePoint), spaces_(), spectralSpace_(nullptr) {}

CIEFactory::~CIEFactory()
{
    for (IColorSpace* space : spaces_)
        delete space;
    delete spectralSpace_;
}

CIEFactory& CIEFactory::getInstance(CIEIlluminant illuminant, CIEObserver observer)
{
    int i = illuminant;
    int o = observer;
    if (i < 0 || i >= kCIEIlluminants || o < 0 || o >= kCIEObservers)
        ccm::detail::ThrowOutOfRange();
    // A throw (damaged table, no memory) builds nothing and leaves the flag unset, so the next
    // first use checks again.
    std::call_once(g_factoryBuilt[i][o], [&] {
        // Fetched before the allocation, so a throw here leaves no factory to free.
        const IWhitePoint* whitePoint = &ccm::detail::SharedWhitePoint(i, o);
        CIEFactory* factory = new (std::nothrow) CIEFactory(whitePoint);
        if (!factory)
            ccm::detail::ThrowOutOfMemory();
        _instance[i][o] = factory;
    });
    return *_instance[i][o];
}

IColorSpace* CIEFactory::getColorSpace(CSInstance instance)
{
    int index = instance;
    if (index < 0 || index > CS_Luv)
        ccm::detail::ThrowOutOfRange();
    std::lock_guard<std::mutex> guard(lock_);
    // A reference to the slot, so the assignments in the switch store the space in the factory.
    IColorSpace*& space = spaces_[index];
    if (!space) {
        using namespace ccm::detail;
        switch (instance) {
        case CS_XYZ: space = Make<XYZSpace>(this, whitePoint_); break;
        case CS_Yxy: space = Make<YxySpace>(this, whitePoint_); break;
        case CS_Lab: space = Make<LabSpace>(this, whitePoint_); break;
        case CS_LCh: space = Make<LChSpace>(this, whitePoint_); break;
        case CS_Luv: space = Make<LuvSpace>(this, whitePoint_); break;
        }
    }
    return space;
}

ISpectralSpace* CIEFactory::getSpectralSpace()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!spectralSpace_) {
        // Looked up again by pair because whitePoint_ has only the interface type, which offers no
        // access to the spectral weights.
        const auto& whitePoint = ccm::detail::SharedWhitePoint(whitePoint_->getIlluminant(), whitePoint_->getObserver());
        spectralSpace_ = Make<ccm::detail::SpectralSpace>(this, whitePoint);
    }
    return spectralSpace_;
}

CIEFactory& CIEFactory::operator=(const CIEFactory& other)
{
    // Must precede the lock: on self-assignment scoped_lock would take the same mutex twice, which
    // is undefined.
    if (this == &other)
        return *this;
    // Takes both mutexes without deadlock, even when two threads assign a pair of factories to
    // each other in opposite directions.
    std::scoped_lock guard(lock_, other.lock_);
    whitePoint_ = other.whitePoint_;
    for (int i = 0; i < 5; ++i)
        spaces_[i] = other.spaces_[i];
    spectralSpace_ = other.spectralSpace_;
    return *this;
}
