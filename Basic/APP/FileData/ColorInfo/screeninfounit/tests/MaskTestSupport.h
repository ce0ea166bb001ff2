// What the mask info header tests share: a framework host with RawDataUnit and ScreenInfoUnit
// registered, a FakePattern holding a real RawData and a FakeColorInfo, headers created by CLSID
// as the colour info creates them and ended as it ends them, and small readers of masks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderTestSupport.h"
#include "Includes/MaskInfoItf.h"

namespace masktest {

using namespace headertest;

class MaskHost {
public:
    MaskHost() : colorInfo(FakeColorInfo::Make(1))
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_SCREENINFO_SERVER), S_OK);
        pattern->rawData = MakeRawData(1000, 2000, 10);
        pattern->colorInfo = colorInfo;
    }
    ~MaskHost()
    {
        for (auto& header : made)
            End(header);
        pattern->maskInfoHeader.Release();
        pattern->colorInfo.Release();
        rawdatatest::End(pattern->rawData);
    }
    MaskHost(const MaskHost&) = delete;
    MaskHost& operator=(const MaskHost&) = delete;

    // A new header over `on` (this host's pattern when null) and this host's colour info.
    CComPtr<IMaskInfoHeader> Make(FakePattern* on = nullptr)
    {
        FakePattern* target = on ? on : pattern.p;
        InfoHeaderCreateInfo info{target, colorInfo};
        CComPtr<IMaskInfoHeader> header;
        try {
            CreateTemplateComponent(header, CLSID_MaskInfoHeader, &info);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "creating the header fails with " << e->GetError();
            e->Delete();
            return nullptr;
        }
        made.push_back(header);
        return header;
    }
    // A header with masks on these models.
    CComPtr<IMaskInfoHeader> MakeWith(std::initializer_list<USHORT> models)
    {
        CComPtr<IMaskInfoHeader> header = Make();
        for (USHORT model : models)
            EXPECT_EQ(header->AddMask(model), S_OK);
        return header;
    }
    // Ends a header as the colour info does; nothing for one already ended.
    void End(CComPtr<IMaskInfoHeader>& header)
    {
        if (!header)
            return;
        for (auto& kept : made) {
            if (kept.p == header.p && &kept != &header)
                kept.Release();
        }
        rawdatatest::End(header);
    }
    // Takes over the ending of a header made elsewhere (a clone).
    void Adopt(IMaskInfoHeader* header) { made.emplace_back(header); }

    DesignHost design;
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
    CComPtr<FakeColorInfo> colorInfo;
    std::vector<CComPtr<IMaskInfoHeader>> made;
};

inline CComPtr<IMaskInfo> MaskInfoOf(IMaskInfoHeader* header)
{
    CComPtr<IMaskInfo> info;
    EXPECT_EQ(header->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info)), S_OK);
    return info;
}

inline USHORT MaskCount(IMaskInfoHeader* header)
{
    USHORT ordinary = 0xEEEE, alpha = 0xEEEE;
    EXPECT_EQ(header->GetNrOfMasks(&ordinary, &alpha), S_OK);
    return static_cast<USHORT>(ordinary + alpha);
}

inline std::vector<USHORT> SequenceNrs(IMaskInfoHeader* header)
{
    USHORT n = 0;
    USHORT* values = nullptr;
    EXPECT_EQ(header->GetSequenceInverse(&n, &values), S_OK);
    std::vector<USHORT> out(values, values + n);
    CoTaskMemFree(values);
    return out;
}

inline std::string MaskName(IMaskInfo* info, USHORT nr)
{
    BSTR name = nullptr;
    EXPECT_EQ(info->GetName(nr, &name), S_OK);
    return Text(name);
}

inline HRESULT Rename(IMaskInfo* info, USHORT nr, const std::string& name, char update = 0)
{
    COmbraBSTR text(name.c_str());
    return info->SetName(nr, text, update);
}

inline short CurrentOf(IMaskInfoHeader* header)
{
    short current = 0x5555;
    EXPECT_EQ(header->GetCurrentOrdinaryMask(&current), S_OK);
    return current;
}

inline void ClearLogs(FakePattern& pattern)
{
    pattern.events.clear();
    pattern.calls.clear();
    pattern.log.clear();
    pattern.modifiedFlags.clear();
    pattern.savedVariableTags.clear();
    pattern.overlayUpdates.clear();
}

}  // namespace masktest
