// The pattern's creation and teardown of its sub-objects: the module's instances of
// CreateTemplateComponent (with each sub-object's creation block) and of DestroyAndFinalRelease.
// They raise COmbraException as those do. Used on the pattern's apartment thread.
#pragma once

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/VectorObjListItf.h"
#include "platform/com/Guid.h"

namespace designdoc {

DEFINE_GUID_TEXT(kClsidImageModelContainerHeader, "1A016429-1D9A-4CC9-B8FC-905F3BD894C9");

inline void CreateVectorObjList(CComPtr<IVectorObjList>& out, IPattern* pattern)
{
    VectorObjListCreateInfo info{};
    info.pattern = pattern;
    CreateTemplateComponent(out, CLSID_VectorObjList, &info);
}

inline void CreateEmbeddedObjList(CComPtr<ILyrEmbeddedObjList>& out, IPattern* pattern)
{
    LyrEmbeddedObjListCreateInfo info{};
    info.pattern = pattern;
    CreateTemplateComponent(out, CLSID_LyrEmbeddedObjList, &info);
}

inline void CreateColorInfo(CComPtr<IColorInfo>& out, IPattern* pattern)
{
    ColorInfoCreateInfo info{pattern};
    CreateTemplateComponent(out, CLSID_ColorInfo, &info);
}

inline void CreateContainerHeader(CComPtr<IImageModelContainerHeader>& out, IPattern* pattern,
                                  _ELoadModelMode loadMode, int32_t minLines, bool writeDirectly)
{
    ModelContainerHeaderCreateInfo info{pattern, loadMode, minLines, static_cast<uint8_t>(writeDirectly ? 1 : 0)};
    CreateTemplateComponent(out, kClsidImageModelContainerHeader, &info);
}

inline void CreateRepeater(CComPtr<IRepeater>& out, IPattern* pattern, _EDropKind dropKind)
{
    RepeaterCreateInfo info{dropKind, pattern};
    CreateTemplateComponent(out, CLSID_Repeater, &info);
}

// Ends the sub-object that `member` holds and clears it, whatever fails on the way: the first
// failure is raised after the member is cleared.
template <class Itf>
void EndSubObject(CComPtr<Itf>& member)
{
    try {
        DestroyAndFinalRelease(member);
    } catch (...) {
        member.Release();
        throw;
    }
}

}  // namespace designdoc
