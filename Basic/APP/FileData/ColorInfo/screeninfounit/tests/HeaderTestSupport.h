// What the screen info header tests share: the screen host (framework host, RawDataUnit and
// OutputParamUnit, the data bank, a FakePattern with real raw data) with ScreenInfoUnit
// registered too, a FakeColorInfo, headers created by CLSID as the colour info creates them and
// ended as it ends them, and little readers of records and of the archive's bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/ScreenInfoTestSupport.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/DesignDoubles.h"

namespace headertest {

using namespace screeninfotest;

class HeaderHost : public ScreenHost {
public:
    explicit HeaderHost(bool bank = true, int colorways = 1) : ScreenHost(bank), colorInfo(FakeColorInfo::Make(colorways))
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_SCREENINFO_SERVER), S_OK);
        pattern->colorInfo = colorInfo;
    }
    ~HeaderHost()
    {
        for (auto& header : made)
            EndHeader(header);
        pattern->colorInfo.Release();
    }

    using ScreenHost::Make;

    // A new header over `on` (this host's pattern when null) and this host's colour info; the
    // pattern then hands it out as its screen info.
    CComPtr<IScreenInfoHeader> Make(FakePattern* on = nullptr)
    {
        FakePattern* target = on ? on : pattern.p;
        InfoHeaderCreateInfo info{target, colorInfo};
        CComPtr<IScreenInfoHeader> header;
        try {
            CreateTemplateComponent(header, CLSID_ScreenInfoHeader, &info);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "creating the header fails with " << e->GetError();
            e->Delete();
            return nullptr;
        }
        target->screenInfoHeader = header;
        colorInfo->screenInfoHeader = header;
        made.push_back(header);
        return header;
    }
    // Ends the header as the colour info does; nothing for one already ended.
    void EndHeader(CComPtr<IScreenInfoHeader>& header)
    {
        if (!header)
            return;
        for (auto& kept : made) {
            if (kept.p == header.p && &kept != &header)
                kept.Release();
        }
        if (pattern->screenInfoHeader == header.p)
            pattern->screenInfoHeader = nullptr;
        if (colorInfo->screenInfoHeader == header.p)
            colorInfo->screenInfoHeader = nullptr;
        End(header);
    }
    // A header with screens of these shades (model 0).
    CComPtr<IScreenInfoHeader> MakeWith(std::initializer_list<int> shades)
    {
        CComPtr<IScreenInfoHeader> header = Make();
        for (int n : shades)
            EXPECT_EQ(header->AddScreen(static_cast<_EHalftoneMode>(n), 0), S_OK);
        return header;
    }

    CComPtr<FakeColorInfo> colorInfo;
    std::vector<CComPtr<IScreenInfoHeader>> made;
};

inline CComPtr<IScreenInfo> InfoOf(IScreenInfoHeader* header)
{
    CComPtr<IScreenInfo> info;
    EXPECT_EQ(header->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&info)), S_OK);
    return info;
}

inline USHORT CountOf(IScreenInfoHeader* header, USHORT package = 0)
{
    USHORT n = 0xEEEE;
    EXPECT_EQ(header->GetNrOfScreens(package, &n), S_OK);
    return n;
}

inline std::string NameAt(IScreenInfo* info, USHORT nr)
{
    BSTR name = nullptr;
    EXPECT_EQ(info->GetName(nr, &name), S_OK);
    return Text(name);
}

inline void Rename(IScreenInfo* info, USHORT nr, const std::string& name)
{
    BSTR text = com::BstrFromUtf8(name);
    EXPECT_EQ(info->SetName(nr, text), S_OK);
    SysFreeString(text);
}

// Little-endian readers and writers of archive bytes.
inline uint16_t Get16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}
inline uint64_t Get64(const Bytes& b, size_t at)
{
    return Get32(b, at) | (static_cast<uint64_t>(Get32(b, at + 4)) << 32);
}
inline void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, static_cast<uint16_t>(v));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void Put64(Bytes& b, size_t at, uint64_t v)
{
    Put32(b, at, static_cast<uint32_t>(v));
    Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
inline void Add16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Add32(Bytes& b, uint32_t v)
{
    Add16(b, static_cast<uint16_t>(v));
    Add16(b, static_cast<uint16_t>(v >> 16));
}
inline void Add64(Bytes& b, uint64_t v)
{
    Add32(b, static_cast<uint32_t>(v));
    Add32(b, static_cast<uint32_t>(v >> 32));
}

// The bytes of a file of the test data.
inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An Intel memory archive holding `bytes`, positioned at 0.
inline std::unique_ptr<MemoryArchive> ArchiveOf(const Bytes& bytes)
{
    auto archive = std::make_unique<MemoryArchive>(true);
    if (!bytes.empty())
        archive->SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    archive->Seek(0, 0, false);
    return archive;
}

// The header saved at `at` (after `at` filler bytes) in the 64-bit or older form.
inline Bytes Saved(IScreenInfoHeader* header, bool longForm = true, uint64_t at = 40, bool intel = true)
{
    MemoryArchive archive(intel);
    const Bytes filler(at, 0xEE);
    if (at)
        archive.SaveBuffer(reinterpret_cast<const char*>(filler.data()), static_cast<UINT>(at));
    CComPtr<ITagObject> tag = TagOf(header);
    EXPECT_EQ(tag->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
    EXPECT_EQ(tag->SaveTagObj_COM(&archive), S_OK) << ErrorOf(header);
    return ReadAll(archive);
}

// Loads `bytes` into the header from `at` in the given form; the HRESULT.
inline HRESULT LoadInto(IScreenInfoHeader* header, const Bytes& bytes, bool longForm = true, uint64_t at = 40)
{
    auto archive = ArchiveOf(bytes);
    CComPtr<ITagObject> tag = TagOf(header);
    EXPECT_EQ(tag->UpdateMainID_COM(longForm ? 1 : 0), S_OK);
    return tag->LoadTagObjFrom_COM(archive.get(), at);
}

}  // namespace headertest
