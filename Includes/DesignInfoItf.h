// The design annotations as their callers reach them: IComments, the seven comment texts of a
// design (here the six that callers read and write, each a BSTR in or a new BSTR out), and
// IOverview, the design's 150 x 150 thumbnail of 32-bit colour values. Declarations only; the
// annotations' own module completes the interfaces at the slots marked Reserved.
//
// Threads: apartment-threaded; called on the pattern's apartment or through its proxies.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IComments : public IUnknown {
    // Slots 3 to 14: each text's setter (a copy of the BSTR) and getter (a new BSTR).
    virtual HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrOrder) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrder(BSTR* u_pbstrOrder) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrCustomer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* u_pbstrCustomer) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrDate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDate(BSTR* u_pbstrDate) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrDesign) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesign(BSTR* u_pbstrDesign) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrChartRemarks) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* u_pbstrChartRemarks) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrRemarks) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* u_pbstrRemarks) = 0;
};
DEFINE_INTERFACE_IID(IComments, IIDTEXT_IComments)

struct IOverview : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    // Slot 7: a copy of the picture in task-allocator memory that the caller frees, and its
    // number of pixels (size x size).
    virtual HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiSize, unsigned int** u_ppuiOverview) = 0;
};
DEFINE_INTERFACE_IID(IOverview, IIDTEXT_IOverview)
