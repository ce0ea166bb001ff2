// ITagObjectImpl<T>: the 23 ITagObject methods of a class, forwarded to the class's tagged
// record (its CTagFileObject base): the record's main ID, sub ID, version and length, and the
// record operations on the binary archiver that the caller passes as an untyped pointer. The
// record operations run under the method-body rule (out of memory 1, anything unexpected 3, a
// COmbraException as its record); a null archiver or out pointer is refused (7 in the record,
// E_POINTER for the getters). The _NonThreadSafe methods do what their twins do; none locks.
//
//     class ATL_NO_VTABLE CRawData : public CComObjectRootEx<CComSingleThreadModel>,
//                                    public CTagFileObject, public ITDErrorImpl,
//                                    public ITagObjectImpl<CRawData>, ...
//
// T derives from ITDErrorImpl and from its record class, which has the record operations of the
// tagged-record class with CBinFileArchiver* archivers.
#pragma once

#include "Includes/OmbraException.h"
#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"

class CBinFileArchiver;

template <class T>
class ITagObjectImpl : public ITagObject {
public:
    HRESULT STDMETHODCALLTYPE SetMainID_COM(short u_shMainID) override
    {
        Record().SetMainID(u_shMainID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateMainID_COM(short u_sh64BitInt) override
    {
        return Run(__LINE__, [&] { Record().UpdateMainID(u_sh64BitInt); });
    }
    HRESULT STDMETHODCALLTYPE SetSubID_COM(short u_shSubID) override
    {
        Record().SetSubID(u_shSubID);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVersion_COM(short u_shVersion) override
    {
        return Run(__LINE__, [&] { Record().SetVersion(u_shVersion); });
    }
    HRESULT STDMETHODCALLTYPE SetLength_COM(ULONGLONG u_in64Length) override
    {
        Record().SetLength(u_in64Length);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMainID_COM(short* u_pshMainID) override
    {
        return Get(u_pshMainID, [&] { return Record().GetMainID(); });
    }
    HRESULT STDMETHODCALLTYPE GetSubID_COM(short* u_pshSubID) override
    {
        return Get(u_pshSubID, [&] { return Record().GetSubID(); });
    }
    HRESULT STDMETHODCALLTYPE GetVersion_COM(short* u_pshVersion) override
    {
        return Get(u_pshVersion, [&] { return Record().GetVersion(); });
    }
    HRESULT STDMETHODCALLTYPE GetLength_COM(ULONGLONG* u_pui64Length) override
    {
        return Get(u_pui64Length, [&] { return Record().GetLength(); });
    }
    HRESULT STDMETHODCALLTYPE GetTagLength_COM(unsigned int* u_puiTagLength) override
    {
        return Get(u_puiTagLength, [&] { return static_cast<unsigned int>(Record().GetTagLength()); });
    }
    HRESULT STDMETHODCALLTYPE SaveTagObj_COM(void* u_pvBinFileArchiver) override
    {
        return Run(__LINE__, [&] { Record().SaveTagObj(Archiver(u_pvBinFileArchiver)); });
    }
    HRESULT STDMETHODCALLTYPE LoadTagObj_COM(void* u_pvBinFileArchiver) override
    {
        return Run(__LINE__, [&] { Record().LoadTagObj(Archiver(u_pvBinFileArchiver)); });
    }
    HRESULT STDMETHODCALLTYPE GetDeepSavedBytes_COM(ULONGLONG* u_pui64Size) override
    {
        if (!u_pui64Size)
            return E_POINTER;
        return Run(__LINE__, [&] { *u_pui64Size = Record().GetDeepSavedBytes(); });
    }
    HRESULT STDMETHODCALLTYPE GetSavedBytes_COM(ULONGLONG* u_pui64Size) override
    {
        if (!u_pui64Size)
            return E_POINTER;
        return Run(__LINE__, [&] { *u_pui64Size = Record().GetSavedBytes(); });
    }
    HRESULT STDMETHODCALLTYPE LoadTagObjFrom_COM(void* u_pvBinFileArchiver, ULONGLONG u_ui64Position) override
    {
        return Run(__LINE__, [&] { Record().LoadTagObjFrom(Archiver(u_pvBinFileArchiver), u_ui64Position); });
    }
    HRESULT STDMETHODCALLTYPE SaveTagObjAt_COM(void* u_pvBinFileArchiver, ULONGLONG u_ui64Position) override
    {
        return Run(__LINE__, [&] { Record().SaveTagObjAt(Archiver(u_pvBinFileArchiver), u_ui64Position); });
    }
    HRESULT STDMETHODCALLTYPE LookFor_COM(void* u_pvBinFileArchiver, char u_boBeforeTag) override
    {
        return Run(__LINE__, [&] { Record().LookFor(Archiver(u_pvBinFileArchiver), u_boBeforeTag != 0); });
    }
    HRESULT STDMETHODCALLTYPE LookFor_COM_NonThreadSafe(void* u_pvBinFileArchiver, char u_boBeforeTag) override
    {
        return LookFor_COM(u_pvBinFileArchiver, u_boBeforeTag);
    }
    HRESULT STDMETHODCALLTYPE LookForAndLoad_COM(void* u_pvBinFileArchiver, short u_shMainID, short u_shSubID,
                                                 short u_shVersion) override
    {
        return Run(__LINE__, [&] {
            Record().LookForAndLoad(Archiver(u_pvBinFileArchiver), u_shMainID, u_shSubID, u_shVersion);
        });
    }
    HRESULT STDMETHODCALLTYPE LookForAndLoad_COM_NonThreadSafe(void* u_pvBinFileArchiver, short u_shMainID,
                                                               short u_shSubID, short u_shVersion) override
    {
        return LookForAndLoad_COM(u_pvBinFileArchiver, u_shMainID, u_shSubID, u_shVersion);
    }
    HRESULT STDMETHODCALLTYPE SaveTagObj_COM_NonThreadSafe(void* u_pvBinFileArchiver) override
    {
        return SaveTagObj_COM(u_pvBinFileArchiver);
    }
    HRESULT STDMETHODCALLTYPE LoadTagObj_COM_NonThreadSafe(void* u_pvBinFileArchiver) override
    {
        return LoadTagObj_COM(u_pvBinFileArchiver);
    }
    HRESULT STDMETHODCALLTYPE SaveTag_COM(void* u_pvBinFileArchiver) override
    {
        return Run(__LINE__, [&] { Record().SaveTag(Archiver(u_pvBinFileArchiver)); });
    }

private:
    T& Record() { return static_cast<T&>(*this); }

    // The caller's archiver; a null one would be dereferenced by the record, so it is refused.
    static CBinFileArchiver* Archiver(void* archiver)
    {
        if (!archiver)
            throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
        return static_cast<CBinFileArchiver*>(archiver);
    }

    template <class Body>
    HRESULT Run(int line, Body&& body)
    {
        return OmbraMethodBody(static_cast<ITDErrorImpl*>(&Record()), __FILE__, line, body);
    }

    template <class Value, class Read>
    static HRESULT Get(Value* out, Read&& read)
    {
        if (!out)
            return E_POINTER;
        *out = static_cast<Value>(read());
        return S_OK;
    }
};
