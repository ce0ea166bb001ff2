// The design the PatternKit tests work on: a FakePattern with its colour info, the current
// colourway's header, the screen info, the mask info header and the quick-mask manager, all in a
// framework host. Every call of the colour info and the colourway goes into the pattern's log
// too, so one sequence shows the order across objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraException.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwServiceHost.h"

namespace kittest {

struct KitDesign {
    explicit KitDesign(int packages = 1, USHORT screens = 4)
    {
        pattern = FakePattern::Make(packages);
        pattern->colorInfo = colorInfo;
        pattern->maskInfoHeader = masks;
        pattern->quickMaskMgr = quickMaskMgr;
        pattern->colorwayColor = colorway;
        colorInfo->colorways.push_back(colorway);
        colorInfo->screens = screens;
        colorInfo->journal = &pattern->log;
        colorway->screens = screens;
        colorway->journal = &pattern->log;
        pattern->screenInfo->screenCount = screens;
    }
    ~KitDesign()
    {
        colorInfo->journal = nullptr;
        colorway->journal = nullptr;
    }

    FakeScreenInfo& Screens() { return *pattern->screenInfo; }
    FakeImageModelContainer& Container(int package) { return *pattern->containers[static_cast<size_t>(package)]; }
    // Sets the models of a package's container, by position.
    void Models(int package, std::initializer_list<FakeImageModel*> models)
    {
        Container(package).models.clear();
        for (FakeImageModel* model : models)
            Container(package).models.emplace_back(static_cast<IImageModel*>(model));
    }
    // Gives screen s of package p the model at `position`.
    void Model(USHORT screen, USHORT package, short position) { Screens().positions[{screen, package}] = position; }

    FwServiceHost host;
    CComPtr<FakePattern> pattern;
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make(0);
    CComPtr<FakeColorwayHeader> colorway = FakeColorwayHeader::Make("Colourway 1");
    CComPtr<FakeMaskInfoHeader> masks = FakeMaskInfoHeader::Make();
    CComPtr<FakeQuickMaskMgr> quickMaskMgr = FakeQuickMaskMgr::Make();
};

// The error number of the COmbraException that `call` throws; -1 when it throws none.
template <class Call>
int ErrorOf(Call&& call)
{
    try {
        call();
    } catch (COmbraException* e) {
        const int error = e->GetError();
        e->Delete();
        return error;
    }
    return -1;
}

template <class T>
T Read(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace kittest
