// What the overlay structure and the eye dropper read of a design: one colourway's header and
// colour interface, the screen and mask infos, and the packages with their model properties,
// each container and property list fetched once per walk. And TaskMemPtr, an owner of a list
// from the COM task allocator.
//
// Used on the pattern's thread for the length of one call; failures raise COmbraException.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Defines/TypeLibRecords.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraException.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/AtlCom.h"
#include "platform/com/TaskMem.h"

namespace designdoc {

// The model numbers of the layers that have no model: the background and the blotch.
constexpr USHORT kBackgroundModel = 0xFFFF;
constexpr USHORT kBlotchModel = 0xFFFE;

// A list from the COM task allocator, freed with it.
template <class T>
class TaskMemPtr {
public:
    TaskMemPtr() = default;
    explicit TaskMemPtr(T* list) : list_(list) {}
    TaskMemPtr(const TaskMemPtr&) = delete;
    TaskMemPtr& operator=(const TaskMemPtr&) = delete;
    ~TaskMemPtr() { ::CoTaskMemFree(list_); }

    // The address a callee writes the list into (the old list is freed first).
    T** Out()
    {
        reset();
        return &list_;
    }
    T* get() const { return list_; }
    T* release() { return std::exchange(list_, nullptr); }
    void reset(T* list = nullptr) { ::CoTaskMemFree(std::exchange(list_, list)); }
    explicit operator bool() const { return list_ != nullptr; }

private:
    T* list_ = nullptr;
};

struct PackageProperties {
    USHORT count = 0;
    TaskMemPtr<_ModelProperties> records;
};

class DesignView {
public:
    // The colourway `colorway` of the colour info (the current one for 0xFFFF); error 7 without
    // a package header.
    DesignView(IColorInfo* colorInfo, IImageModelContainerHeader* header, USHORT colorway) : header(header)
    {
        Require(header);
        if (colorway == 0xFFFF)
            ThrowIfFailed(colorInfo->GetCurrentColorway(&colorway), colorInfo);
        ThrowIfFailed(colorInfo->GetColorwayHeader(colorway, &colorwayHeader), colorInfo);
        Require(colorwayHeader.p);
        ThrowIfFailed(colorwayHeader->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colorwayColor)),
                      colorwayHeader);
        ThrowIfFailed(colorInfo->GetScreenInfoHeader(&screenHeader), colorInfo);
        Require(screenHeader.p);
        ThrowIfFailed(screenHeader->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&screenInfo)),
                      screenHeader);
        ThrowIfFailed(colorInfo->GetMaskInfoHeader(&maskHeader), colorInfo);
        Require(maskHeader.p);
        ThrowIfFailed(maskHeader->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&maskInfo)), maskHeader);
    }

    // The package shown at a display position (asked once per position).
    USHORT PackageAt(USHORT position)
    {
        if (position >= positions_.size())
            positions_.resize(position + 1, -1);
        if (positions_[position] < 0) {
            USHORT package = 0;
            ThrowIfFailed(header->GetPackageFromPosition(position, &package), header);
            positions_[position] = package;
        }
        return static_cast<USHORT>(positions_[position]);
    }

    IImageModelContainer* Container(USHORT package)
    {
        if (package >= containers_.size())
            containers_.resize(package + 1u);
        CComPtr<IImageModelContainer>& held = containers_[package];
        if (!held) {
            ThrowIfFailed(header->GetImageModelContainer(package, &held), header);
            Require(held.p);
        }
        return held;
    }

    PackageProperties& AllProperties(USHORT package)
    {
        if (package >= properties_.size())
            properties_.resize(package + 1u);
        std::unique_ptr<PackageProperties>& held = properties_[package];
        if (held)
            return *held;
        IImageModelContainer* container = Container(package);
        auto props = std::make_unique<PackageProperties>();
        ThrowIfFailed(container->GetModelsProperties(&props->count, props->records.Out()), container);
        if (!props->records)
            props->count = 0;
        held = std::move(props);
        return *held;
    }

    // The image model of the package's alpha mask and its index; null and -1 for none.
    CComPtr<IImageModel> AlphaModel(USHORT package, short* index)
    {
        *index = -1;
        CComPtr<IImageModel> model;
        short mask = -1;
        ThrowIfFailed(maskHeader->GetAlphaMaskNrForPackage(package, &mask), maskHeader);
        if (mask < 0)
            return model;
        short position = -1;
        ThrowIfFailed(maskInfo->GetImageModelPosition(static_cast<USHORT>(mask), &position), maskInfo);
        if (position < 0)
            return model;
        IImageModelContainer* container = Container(package);
        ThrowIfFailed(container->GetImageModel(&model, static_cast<USHORT>(position)), container);
        if (model)
            *index = position;
        return model;
    }

    // The properties of one model, null when the package has no such model.
    const _ModelProperties* Properties(USHORT package, int model)
    {
        PackageProperties& props = AllProperties(package);
        if (model < 0 || model >= props.count)
            return nullptr;
        return &props.records.get()[model];
    }

    IImageModelContainerHeader* header;
    CComPtr<IColorwayHeader> colorwayHeader;
    CComPtr<IColorwayColor> colorwayColor;
    CComPtr<IScreenInfoHeader> screenHeader;
    CComPtr<IScreenInfo> screenInfo;
    CComPtr<IMaskInfoHeader> maskHeader;
    CComPtr<IMaskInfo> maskInfo;

private:
    template <class P>
    static void Require(P* pointer)
    {
        if (!pointer)
            throw new COmbraException(OMBRA_E_NULLPOINTER, "Pattern", __LINE__);
    }
    std::vector<int> positions_;
    // By package number, filled as the packages are asked for.
    std::vector<CComPtr<IImageModelContainer>> containers_;
    std::vector<std::unique_ptr<PackageProperties>> properties_;
};

}  // namespace designdoc
