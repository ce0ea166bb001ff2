// A package (ImageModelContainer) over the fixture's files, made as the header makes one but
// without its creation block: the archivers, the free list and the geometry are set directly,
// the cache width is the shape width. EndPackage ends it as its owner does, whatever Destroy
// answers (a program without the test main has no observer to tell). Header only.
#pragma once

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "testing/model/TestModelContainerRoot.h"

namespace modeltest {

inline CImageModelContainer* MakePackage(CComPtr<IImageModelContainer>& holder, TestModelContainerRoot& files,
                                         uint32_t width, uint32_t height, uint16_t packageNr = 0)
{
    CComObject<CImageModelContainer>* object = nullptr;
    if (FAILED(CComObject<CImageModelContainer>::CreateInstance(&object))) {
        return nullptr;
    }
    holder = object;
    object->m_pArchiver = &files.mainFile;
    object->m_pTmpArchiver = &files.tmpFile;
    object->m_pTagArchiver = &files.tagFile;
    object->m_pFreeList = &files.freeList;
    object->m_uiShapeWidth = object->m_uiDesignWidth = width;
    object->m_uiShapeHeight = object->m_uiDesignHeight = height;
    object->m_usPackageNr = packageNr;
    object->SetCacheWidthForModel(width);
    return object;
}

inline void EndPackage(CComPtr<IImageModelContainer>& holder)
{
    if (!holder) {
        return;
    }
    holder->Destroy();
    CComPtr<IFinalDestroy> finalDestroy;
    holder->GetFinalDestroy(&finalDestroy);
    holder.Release();
    if (finalDestroy) {
        finalDestroy->FinalDestroy();
    }
}

}  // namespace modeltest
