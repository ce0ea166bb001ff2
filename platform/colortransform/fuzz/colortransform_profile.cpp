// Arbitrary bytes as an embedded input profile: SetInputProfileData, then one Transform of a few
// RGB pixels into the built-in XYZ identity. Every refusal must be a failed HRESULT; nothing may
// crash, leak or throw. The object comes from the module's class object directly, so no
// registration and no data root is touched.
#include <cstdint>

#include "platform/colortransform/ColorTransformItf.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IColorTransform* const transform = [] {
        CComPtr<IClassFactory> factory;
        IColorTransform* made = nullptr;
        if (DllGetClassObject(CLSID_ColorTransform, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK)
            factory->CreateInstance(nullptr, IID_IColorTransform, reinterpret_cast<void**>(&made));
        CComBSTR xyz(u"lcmsxyzi.icm");
        if (made)
            made->SetOutputProfile(xyz);
        return made;
    }();
    if (!transform || size > 0xFFFFFFFFu)
        return 0;
    if (transform->SetInputProfileData(data, DWORD(size)) == S_OK) {
        const uint8_t rgb[4 * 3] = {0, 0, 0, 255, 255, 255, 12, 200, 99, 255, 0, 0};
        uint16_t xyz[4 * 3] = {};
        transform->Transform(-1, 0x40019, rgb, 0x9001A, xyz, 4, 0x100);
    }
    return 0;
}
