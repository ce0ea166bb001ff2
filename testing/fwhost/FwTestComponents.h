// The test server module's interface, classes and creation info (FwTestServer, a module the
// tests register into their own data root). Its classes use every mix-in of the component kit:
//   FwComponentA       created by CLSID without IOmbraCreate; creates a FwComponentB with a typed
//                      creation info, watches it and lets go of it when it reports its destroy;
//   FwComponentB       created through IOmbraCreate with FwComponentInfo; observable, with a
//                      tagged record (over FakeTagFileObject) and a warning text of its own;
//   FwCreateFails      its Create fails with error 4260;
//   FwNoFinalDestroy   answers E_NOTIMPL to GetFinalDestroy and ends through its
//                      GetFinalDestroyUnMshld id;
//   FwSetUpFails       its own set-up in FinalConstruct fails (kFwSetUpFailure).
// Every object counts in FwLiveObjects().
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/OmbraItf.h"
#include "platform/com/Unknown.h"

struct ITestComponent : public IUnknown {
    // Lets go of what the object watches and holds (B: tells its observers it goes).
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    // B: throws COmbraException 0x1044 with the text "x.lyr" and the additional value 7.
    // A: calls its child's Fail through ThrowIfFailed.
    virtual HRESULT STDMETHODCALLTYPE Fail() = 0;
    // B: the source line of the throw in Fail.
    virtual HRESULT STDMETHODCALLTYPE GetFailLine(int* u_pinLine) = 0;
    // A: creates a FwComponentB with this value in its creation info and watches it.
    virtual HRESULT STDMETHODCALLTYPE CreateChild(int u_inValue) = 0;
    // A: the child it holds (null once it let go of it).
    virtual HRESULT STDMETHODCALLTYPE GetChild(ITestComponent** u_ppIChild) = 0;
    // B: the value of its creation info.
    virtual HRESULT STDMETHODCALLTYPE GetValue(int* u_pinValue) = 0;
    // The value plus one, under the method-body rule.
    virtual HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) = 0;
};
DEFINE_INTERFACE_IID(ITestComponent, "9D0F80B2-C61C-43E6-BE89-403B56DCFEB5")

// The creation info of FwComponentB: a typed block with a native pointer field.
struct FwComponentInfo {
    int value;
    IUnknown* creator;
};

DEFINE_GUID_TEXT(CLSID_FwComponentA, "45F49DCB-C537-4A65-A8EE-D3E632018148");
DEFINE_GUID_TEXT(CLSID_FwComponentB, "4F7E10E4-E8D0-4686-9E68-136F64E26372");
DEFINE_GUID_TEXT(CLSID_FwCreateFails, "4BC6F671-AA61-4BFB-B431-E3CBCBF56955");
DEFINE_GUID_TEXT(CLSID_FwNoFinalDestroy, "16C1ADAD-DED9-4080-BC9F-4D04C6BCCB45");
DEFINE_GUID_TEXT(CLSID_FwSetUpFails, "43729E24-7EF5-449E-BD09-8C64F01F8839");
// A class that no module registers.
DEFINE_GUID_TEXT(CLSID_FwNotRegistered, "73725A28-7C99-4E7E-B924-209BC3540C90");

// The error of FwCreateFails' Create.
inline constexpr int kFwCreateFailure = 4260;
// What FwSetUpFails' own set-up answers.
inline constexpr HRESULT kFwSetUpFailure = E_ACCESSDENIED;
// FwComponentB's warning text.
inline constexpr char kFwComponentBWarning[] = "Warning: One or more outstanding reference during FwComponentB destruction !";
