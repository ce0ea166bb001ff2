// CcmBridge's state: the factories, Initialize and ReleaseAll; see CcmBridge.h.
#include "Basic/APP/ccmbridge/CcmBridge.h"

#include <memory>
#include <mutex>
#include <utility>

#include "Basic/APP/ccmbridge/detail/State.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/com/Activation.h"
#include "platform/mfc/String.h"

namespace ccmbridge::detail {

// Keeps the one shared state behind the colour conversions: two CIE colour spaces, three colour
// transforms, a lock and a flag. Initialize fills it from the settings store, conversions borrow a
// transform and pass it to RunTransform, and ReleaseAll empties the transform slots again.
// Initialize and ReleaseAll take the lock exclusively, while the conversions hold it shared for
// the length of a call. The state is a function-local static, so it is built on first use, and C++
// makes that safe when several threads arrive together.
BridgeState& State()
{
    static BridgeState state;
    return state;
}

void ThrowConversionError(int line)
{
    throw new COmbraException(kCcmConversionError, StripSourcePath(__FILE__), line);
}

// Takes no lock itself: the caller must hold the state's lock, or ReleaseAll could release the
// transform during the call. A null transform, as before Initialize, becomes the conversion error
// instead of a call through a null pointer.
void RunTransform(IColorTransform* transform, DWORD inFormat, const void* in, DWORD outFormat, void* out, LONG count)
{
    if (!transform)
        ThrowConversionError(__LINE__);
    ThrowIfFailed(transform->Transform(kColorTransformDefaultIntent, inFormat, in, outFormat, out, count,
                                       kColorTransformNoPrecalc),
                  transform);
}

}  // namespace ccmbridge::detail

namespace {

using ccmbridge::detail::State;

// Initialize's and ReleaseAll's rule: a COmbraException passes, a memory exception becomes 1,
// any other 3.
template <class Body>
int Guarded(Body&& body)
{
    try {
        return body();
    } catch (COmbraException*) {
        // Rethrows the same pointer without deleting it, because the exception now belongs to the
        // caller.
        throw;
    } catch (CMemoryException* e) {
        e->Delete();
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, StripSourcePath(__FILE__), __LINE__);
    } catch (const std::bad_alloc&) {
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, StripSourcePath(__FILE__), __LINE__);
    } catch (CException* e) {
        e->Delete();
        throw new COmbraException(OMBRA_E_EXCEPTION, StripSourcePath(__FILE__), __LINE__);
    } catch (...) {
        throw new COmbraException(OMBRA_E_EXCEPTION, StripSourcePath(__FILE__), __LINE__);
    }
}

CComPtr<IColorTransform> CreateTransform()
{
    CComPtr<IColorTransform> transform;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_ColorTransform, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                          IID_IColorTransform, reinterpret_cast<void**>(&transform)),
                         transform);
    return transform;
}

void SetProfiles(IColorTransform* transform, const CString& input, const CString& output)
{
    CComBSTR in(static_cast<const char*>(input));
    CComBSTR out(static_cast<const char*>(output));
    if (!in || !out)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, StripSourcePath(__FILE__), __LINE__);
    ThrowIfFailed(transform->SetOutputProfile(out), transform);
    ThrowIfFailed(transform->SetInputProfile(in), transform);
}

CString DataDir(IGeneralSettings* settings)
{
    CComBSTR dir;
    ThrowIfFailed(settings->GetDataDir(&dir), settings);
    return CString(com::BstrToUtf8(dir).c_str());
}

struct Transforms {
    CComPtr<IColorTransform> xyzToMonitor;
    CComPtr<IColorTransform> monitorToXyz;
    CComPtr<IColorTransform> xyzToLab;
};

// Makes the three transforms from the settings store; without one, only the first and without
// profiles.
Transforms CreateTransforms()
{
    Transforms made;
    made.xyzToMonitor = CreateTransform();
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings) {
        DllLogMsg(0x1000, __FILE__, __LINE__,
                  "Error: no settings store is registered; the monitor colour transforms have no profiles");
        // The other two pointers stay null, so conversions that need them throw the conversion
        // error.
        return made;
    }
    CString xyzProfile = DataDir(settings);
    AppendToPath(xyzProfile, "lcmsxyzi.icm");
    CComBSTR monitor;
    ThrowIfFailed(settings->GetMonitorProfileString(&monitor), settings);
    CString monitorProfile(com::BstrToUtf8(monitor).c_str());
    SetProfiles(made.xyzToMonitor, xyzProfile, monitorProfile);

    made.monitorToXyz = CreateTransform();
    // The same two profiles as above with their roles swapped, which makes this the opposite
    // direction.
    SetProfiles(made.monitorToXyz, monitorProfile, xyzProfile);

    // Both identity paths are joined with a separator: a data directory without a trailing
    // '\' would otherwise run into the file name and name another file.
    CString labIn = DataDir(settings);
    // The copy must be taken before the file name is appended, or the second path would contain
    // the first file's name.
    CString labOut = labIn;
    AppendToPath(labIn, "Lcmsxyzi.icm");
    AppendToPath(labOut, "Lcmslabi.icm");
    made.xyzToLab = CreateTransform();
    SetProfiles(made.xyzToLab, labIn, labOut);
    return made;
}

}  // namespace

int CCcmBridgeApp::Initialize()
{
    return Guarded([] {
        auto& state = State();
        {
            std::unique_lock lock(state.lock);
            if (!state.lab)
                state.lab = DllGetCIEFactory().getColorSpace(CIEFactory::CS_Lab);
            if (!state.lch)
                state.lch = DllGetCIEFactory().getColorSpace(CIEFactory::CS_LCh);
            // The first transform stands for all three. After an Initialize without a settings
            // store it is the only one, and a later call still returns here, so the others are
            // made only after a ReleaseAll.
            if (state.xyzToMonitor) {
                state.initialized = 1;
                return 1;
            }
        }
        // The transforms are made outside the lock (making them loads profiles and may call the
        // settings store in another apartment) and installed only when all of them were made,
        // so a failure leaves the library as it was.
        Transforms made = CreateTransforms();
        std::unique_lock lock(state.lock);
        // Checked again because another thread may have installed its set while the lock was free.
        // The set that comes second is dropped, and as `made` is declared before `lock`, its
        // transforms are released after the unlock.
        if (!state.xyzToMonitor) {
            state.xyzToMonitor = std::move(made.xyzToMonitor);
            state.monitorToXyz = std::move(made.monitorToXyz);
            state.xyzToLab = std::move(made.xyzToLab);
        }
        state.initialized = 1;
        return 1;
    });
}

int CCcmBridgeApp::ReleaseAll()
{
    return Guarded([] {
        auto& state = State();
        std::unique_lock lock(state.lock);
        // std::addressof is needed because CComPtr overloads & to give the address of the
        // interface pointer inside it, not of the CComPtr.
        for (CComPtr<IColorTransform>* slot :
             {std::addressof(state.xyzToMonitor), std::addressof(state.monitorToXyz), std::addressof(state.xyzToLab)}) {
            // Detach empties the slot before the reference is given up, so a second ReleaseAll
            // finds null and skips it.
            IColorTransform* transform = slot->Detach();
            if (transform)
                transform->Release();
        }
        return 1;
    });
}

unsigned char IsFactoryInitialized()
{
    return State().initialized;
}

CIEFactory& DllGetCIEFactory()
{
    // getInstance runs once and the reference is kept. If it throws, the static stays
    // uninitialised and the next call tries again.
    static CIEFactory& factory = CIEFactory::getInstance(CIE_D65, CIE_10Degree);
    return factory;
}

ICCFactory& DllGetICCFactory()
{
    static ICCFactory& factory = ICCFactory::getInstance();
    return factory;
}
