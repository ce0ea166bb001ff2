// What the colourway tests share: the process's framework host and the colour-transform set-up
// of the CcmBridge tests (one host per process), a per-test scope that also registers
// ColorwayUnit in the test's data root and starts CcmBridge, a design of fakes that creates
// colourways as the colour info does, a memory archive with byte access, and small helpers for
// records, sequences and error numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "Includes/ColorwayItf.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"

namespace colorwaytest {

using tagfile_test::Bytes;
using tagfile_test::MemoryArchive;
using tagfile_test::ReadAll;
using tagfile_test::Slice;

using bridgetest::HostEnvironment;

// One test's set-up: the colour-transform component and lcms2's sRGB monitor (BridgeScope), and
// ColorwayUnit, registered in the test's data root. With `startBridge` CcmBridge is initialised;
// the scope ends with ReleaseAll either way.
class ColorwayScope {
public:
    explicit ColorwayScope(bool startBridge = true)
    {
        Host().logger->Clear();
        Host().textManager->warnings.clear();
        EXPECT_EQ(com::RegisterServerModule(TARVO_COLORWAY_SERVER), S_OK) << com::ModuleLoadErrorText();
        if (startBridge) {
            EXPECT_EQ(CCcmBridgeApp::Initialize(), 1);
        }
    }
    ColorwayScope(const ColorwayScope&) = delete;
    ColorwayScope& operator=(const ColorwayScope&) = delete;

    FwServiceHost& Host() { return bridge_.Host(); }

private:
    bridgetest::BridgeScope bridge_;
};

inline CComPtr<IBaseColor> MakeBaseColor()
{
    CComPtr<IBaseColor> color;
    EXPECT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                               reinterpret_cast<void**>(&color)),
              S_OK);
    return color;
}

// The error number in the record of the object, or -1 when it holds none.
inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> errors;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))))
        return -2;
    int error = -1;
    errors->GetError(&error);
    return error;
}

template <class Itf>
CComPtr<ITagObject> TagOf(Itf* object)
{
    CComPtr<ITagObject> tag;
    EXPECT_EQ(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), S_OK);
    return tag;
}

inline std::u16string TextOf(BSTR text)
{
    std::u16string out(com::BstrView(text));
    SysFreeString(text);
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A little- or big-endian number of `width` bytes.
inline Bytes Le(uint64_t value, int width, bool intel = true)
{
    Bytes out(width);
    for (int i = 0; i < width; ++i)
        out[intel ? i : width - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

// A UTF-16 field of n units holding `text` (ASCII), zero-padded.
inline Bytes Utf16Field(const std::string& text, size_t n, bool intel = true)
{
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t unit = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
        const Bytes b = Le(unit, 2, intel);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace colorwaytest

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayHarness.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "platform/com/TaskMem.h"

namespace colorwaytest {

// A design of three packages as the colour info drives its colourways: a FakePattern, a
// FakeColorInfo whose screen info header is the pattern's FakeScreenInfo, and headers made by
// CLSID with {pattern, colour info, number}. Headers still held at the end are ended first.
class Design {
public:
    Design()
    {
        colorInfo->screenInfoHeader = static_cast<IScreenInfoHeader*>(pattern->screenInfo.p);
    }
    ~Design()
    {
        for (auto& header : made_)
            End(header);
        made_.clear();
        colorInfo.Release();
        pattern.Release();
    }
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    // A new header, also kept for the end of the test.
    CComPtr<IColorwayHeader> Make(uint16_t number = 0)
    {
        CComPtr<IColorwayHeader> header = MakeColorway(pattern, colorInfo, number);
        EXPECT_TRUE(header) << "creating the colourway fails";
        made_.push_back(header);
        return header;
    }

    static void End(CComPtr<IColorwayHeader>& header)
    {
        try {
            DestroyAndFinalRelease(header);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "ending the colourway fails with " << e->GetError();
            e->Delete();
        }
    }

    static CComPtr<IColorwayColor> ColoursOf(IColorwayHeader* header)
    {
        CComPtr<IColorwayColor> colours;
        EXPECT_EQ(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours)), S_OK);
        return colours;
    }

    ColorwayScope scope;
    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();

private:
    std::vector<CComPtr<IColorwayHeader>> made_;
};

// GetSequence or GetSequenceInverse as a vector; the HRESULT in *hr.
template <class Get>
std::vector<uint16_t> SequenceOf(Get&& get, HRESULT* hr = nullptr)
{
    USHORT count = 0;
    USHORT* values = nullptr;
    const HRESULT result = get(&count, &values);
    if (hr)
        *hr = result;
    std::vector<uint16_t> out(values, values + (values ? count : 0));
    CoTaskMemFree(values);
    return out;
}

inline std::vector<uint16_t> Sequence(IColorwayHeader* header, USHORT package = 0, bool blotch = true)
{
    return SequenceOf([&](USHORT* n, USHORT** s) { return header->GetSequence(package, n, s, blotch); });
}

inline std::vector<uint16_t> Inverse(IColorwayHeader* header, USHORT package = 0, bool blotch = true)
{
    return SequenceOf([&](USHORT* n, USHORT** s) { return header->GetSequenceInverse(package, n, s, blotch); });
}

}  // namespace colorwaytest

namespace colorwaytest {

// A current-layout base colour record at 0, followed by its spectrum of `n` samples.
inline Bytes BaseColorWithSpectrum(uint16_t n, bool intel)
{
    Bytes body = Concat({Le(1234, 2, intel), Le(5678, 2, intel), Le(9012, 2, intel), Utf16Field("Book", 10, intel),
                         Utf16Field("Name", 10, intel), Le(5, 2, intel), Le(14 + 256, 8, intel),
                         Utf16Field("Book", 50, intel), Utf16Field("Name", 50, intel)});
    Bytes spectrumBody = Concat({Le(0xBEEF, 2, intel), Le(n, 2, intel)});
    for (uint16_t i = 0; i < n; ++i) {
        const Bytes sample = Concat({Le(static_cast<uint16_t>(-400 + 10 * i), 2, intel), Le(100000u + i, 4, intel)});
        spectrumBody.insert(spectrumBody.end(), sample.begin(), sample.end());
    }
    return Concat({Le(0x4064, 2, intel), Le(10, 2, intel), Le(101, 2, intel), Le(256, 8, intel), body,
                   Le(0x4096, 2, intel), Le(20, 2, intel), Le(100, 2, intel), Le(spectrumBody.size(), 8, intel),
                   spectrumBody});
}

// The archive as the untyped pointer of the ITagObject calls.
inline void* Arch(CBinFileArchiver& archive)
{
    return static_cast<void*>(&archive);
}

}  // namespace colorwaytest
