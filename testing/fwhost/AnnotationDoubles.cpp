/*
 * Provides test doubles for annotation objects, an overview renderer and a rendered model that
 * record how they are called, so that tests can check the calls and their order. Embedded and
 * vector objects share one stored body layout through SaveBody and LoadBody, and note their
 * destruction in one process-wide log. AnnotationClass connects them to COM: once registered,
 * activating its class ID yields a new double or the one renderer the test supplied, until Revoke
 * ends the registration.
 */
#include "testing/fwhost/AnnotationDoubles.h"

#include <atomic>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/Activation.h"
#include "platform/com/Categories.h"

// Created on first use and shared by all objects. Entries stay until a caller clears them through
// the returned reference, and access isn't locked.
std::vector<std::string>& AnnotationLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

// Atomic, so objects made on different threads still get different IDs. The increment comes first,
// which makes 0x7000001 the first one handed out.
ULONG NextObserverId()
{
    static std::atomic<ULONG> next{0x7000000};
    return ++next;
}

// Saves the ID member by member, 4 + 2 + 2 + 8 bytes, which is the 16-byte block LoadBody reads.
void SaveClsid(CBinFileArchiver* archive, REFCLSID clsid)
{
    archive->SaveValue(static_cast<uint32_t>(clsid.Data1));
    archive->SaveValue(static_cast<uint16_t>(clsid.Data2));
    archive->SaveValue(static_cast<uint16_t>(clsid.Data3));
    archive->SaveBuffer(reinterpret_cast<const char*>(clsid.Data4), 8);
}

template <class T>
CComPtr<T> MakeObject()
{
    // CreateInstance returns an object with a reference count of 0; the CComPtr below takes the
    // first reference. A failed creation gives a null pointer, which callers have to check.
    CComObject<T>* made = nullptr;
    if (FAILED(CComObject<T>::CreateInstance(&made)))
        return nullptr;
    return CComPtr<T>(made);
}

}  // namespace

// ---- FakeAnnotationItem ------------------------------------------------------------------------

FakeAnnotationItem::FakeAnnotationItem() : observerId(NextObserverId()) {}

// The order is class ID, payload size, payload, next offset, extra values. LoadBody must read the
// same sequence, and the number of extra values has to match what the loading class asks for.
void FakeAnnotationItem::SaveBody(CBinFileArchiver* archive, REFCLSID clsid, const std::vector<int32_t>& extra)
{
    SaveClsid(archive, clsid);
    archive->SaveValue(static_cast<uint32_t>(payload.size()));
    if (!payload.empty())
        archive->SaveBuffer(reinterpret_cast<const char*>(payload.data()), static_cast<UINT>(payload.size()));
    archive->SaveValue(static_cast<uint64_t>(next));
    for (int32_t value : extra)
        archive->SaveValue(value);
}

std::vector<int32_t> FakeAnnotationItem::LoadBody(CBinFileArchiver* archive, uint64_t room, size_t extra)
{
    char clsid[16];
    // Reads past the class ID; the value isn't compared with anything.
    archive->LoadBuffer(clsid, 16);
    uint32_t n = 0;
    archive->LoadValue(n);
    // Checks the stored size against the room in the record before allocating. The fixed parts
    // take 28 bytes, so a payload of 5 with one extra value needs 37. The sum is 64-bit, so a size
    // near the 32-bit limit can't wrap and pass. The exception is thrown by pointer and must be
    // caught as one.
    if (uint64_t{n} + 16 + 4 + 8 + 4 * extra > room)
        throw new COmbraException(0x1044, "AnnotationDoubles.cpp", __LINE__);
    std::vector<uint8_t> bytes(n);
    if (n)
        archive->LoadBuffer(reinterpret_cast<char*>(bytes.data()), n);
    uint64_t stored = 0;
    archive->LoadValue(stored);
    std::vector<int32_t> values(extra);
    for (int32_t& value : values)
        archive->LoadValue(value);
    // The members change only after all reads are done, so an exception on the way leaves the
    // object as it was.
    payload = std::move(bytes);
    next = stored;
    return values;
}

// ---- embedded objects --------------------------------------------------------------------------

CComPtr<FakeEmbeddedObjectNoTag> FakeEmbeddedObjectNoTag::Make(const std::string& name)
{
    CComPtr<FakeEmbeddedObjectNoTag> made = MakeObject<FakeEmbeddedObjectNoTag>();
    if (made)
        made->payload.assign(name.begin(), name.end());
    return made;
}

HRESULT FakeEmbeddedObjectNoTag::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    if (!u_ppIFinalDestroy)
        return E_POINTER;
    *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
    // The returned interface is a reference the caller owns and has to release.
    AddRef();
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::Destroy()
{
    AnnotationLog().push_back("Destroy " + Name());
    // Gives up the reference to the pattern here and not only when the object dies, so an object
    // that is still referenced no longer keeps its pattern alive.
    pattern.Release();
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::FinalDestroy()
{
    AnnotationLog().push_back("FinalDestroy " + Name());
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::GetCLSID(CLSID* u_pClsid)
{
    if (!u_pClsid)
        return E_POINTER;
    *u_pClsid = clsid;
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::SetPattern(IPattern* u_pIPattern)
{
    pattern = u_pIPattern;
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::SetOffsetToNext(ULONGLONG u_ui64Offset)
{
    next = u_ui64Offset;
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::GetOffsetToNext(ULONGLONG* u_pui64Offset)
{
    if (!u_pui64Offset)
        return E_POINTER;
    *u_pui64Offset = next;
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::UseNonThreadSafeArchiver(char* u_pboNonThreadSafe)
{
    if (!u_pboNonThreadSafe)
        return E_POINTER;
    *u_pboNonThreadSafe = nonThreadSafe;
    return S_OK;
}

HRESULT FakeEmbeddedObjectNoTag::GetObserverID(ULONG* u_pulObserverID)
{
    if (!u_pulObserverID)
        return E_POINTER;
    *u_pulObserverID = observerId;
    return S_OK;
}

FakeEmbeddedObject::FakeEmbeddedObject() : CTagFileObject(kMainID, 0, 100)
{
    // The tagged kind carries its own class ID, one that AnnotationClass::CreateInstance can turn
    // back into an object.
    clsid = CLSID_FakeEmbeddedObject;
}

CComPtr<FakeEmbeddedObject> FakeEmbeddedObject::Make(const std::string& name)
{
    CComPtr<FakeEmbeddedObject> made = MakeObject<FakeEmbeddedObject>();
    if (made)
        made->payload.assign(name.begin(), name.end());
    return made;
}

void FakeEmbeddedObject::LoadAsTagObj(CBinFileArchiver* archive)
{
    // The record's length is the limit for the payload, and 0 says that no extra values follow.
    LoadBody(archive, GetLength(), 0);
    ++loads;
}

uint64_t FakeEmbeddedObject::GetSavedBytes()
{
    // Stores the computed size as the tag length too, so the length follows the current payload.
    // The 0 must agree with the extra count in LoadAsTagObj.
    SetLength(BodyBytes(0));
    return GetLength();
}

HRESULT FakeEmbeddedObject::SaveTagObj_COM_NonThreadSafe(void* archiver)
{
    // Counts the call, then takes the ordinary path, so the data is the same and only the counter
    // shows which entry was used.
    ++nonThreadSafeUses;
    return SaveTagObj_COM(archiver);
}

HRESULT FakeEmbeddedObject::LoadTagObj_COM_NonThreadSafe(void* archiver)
{
    ++nonThreadSafeUses;
    return LoadTagObj_COM(archiver);
}

// ---- vector objects ----------------------------------------------------------------------------

FakeVectorObj::FakeVectorObj() : CTagFileObject(kMainID, 0, 100) {}

CComPtr<FakeVectorObj> FakeVectorObj::Make(const std::string& name, _EObjRenderMode mode)
{
    CComPtr<FakeVectorObj> made = MakeObject<FakeVectorObj>();
    if (made) {
        made->payload.assign(name.begin(), name.end());
        made->mode = mode;
    }
    return made;
}

HRESULT FakeVectorObj::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    if (!u_ppIFinalDestroy)
        return E_POINTER;
    *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
    AddRef();
    return S_OK;
}

HRESULT FakeVectorObj::Destroy()
{
    AnnotationLog().push_back("Destroy " + Name());
    pattern.Release();
    return S_OK;
}

HRESULT FakeVectorObj::FinalDestroy()
{
    AnnotationLog().push_back("FinalDestroy " + Name());
    return S_OK;
}

HRESULT FakeVectorObj::SetOffsetToNext(ULONGLONG u_ui64Offset)
{
    next = u_ui64Offset;
    return S_OK;
}

HRESULT FakeVectorObj::GetOffsetToNext(ULONGLONG* u_pui64Offset)
{
    if (!u_pui64Offset)
        return E_POINTER;
    *u_pui64Offset = next;
    return S_OK;
}

HRESULT FakeVectorObj::GetObjRenderMode(_EObjRenderMode* u_peMode)
{
    if (!u_peMode)
        return E_POINTER;
    *u_peMode = mode;
    return S_OK;
}

// Makes a separate object with the same name, mode and pattern. The offset to the next object
// isn't carried over.
HRESULT FakeVectorObj::CloneForList(char u_boForcePatternSTA, IVectorObj** u_ppIClone)
{
    if (!u_ppIClone)
        return E_POINTER;
    // Noted on the source object before the copy is made, so a clone that fails for lack of memory
    // is recorded as well.
    cloneFlags.push_back(u_boForcePatternSTA);
    CComPtr<FakeVectorObj> clone = Make(Name(), mode);
    if (!clone)
        return E_OUTOFMEMORY;
    // Detach hands the clone's reference to the caller without releasing it.
    clone->pattern = pattern;
    *u_ppIClone = clone.Detach();
    return S_OK;
}

// Only the pattern is taken; the other arguments are ignored.
HRESULT FakeVectorObj::SetVectorObjDataForCloneForList(IUnknown*, IPattern* u_pIPattern, IUnknown*, IUnknown*, void*)
{
    pattern = u_pIPattern;
    return S_OK;
}

HRESULT FakeVectorObj::GetObserverID(ULONG* u_pulObserverID)
{
    if (!u_pulObserverID)
        return E_POINTER;
    *u_pulObserverID = observerId;
    return S_OK;
}

void FakeVectorObj::LoadAsTagObj(CBinFileArchiver* archive)
{
    // The render mode is the single extra value behind the common body. LoadBody returns exactly
    // as many values as asked for, so element 0 exists.
    mode = static_cast<_EObjRenderMode>(LoadBody(archive, GetLength(), 1)[0]);
}

uint64_t FakeVectorObj::GetSavedBytes()
{
    SetLength(BodyBytes(1));
    return GetLength();
}

// ---- renderer ----------------------------------------------------------------------------------

HRESULT FakeOverviewRenderer::SetSource(IPattern* u_pIPattern, USHORT u_usColorway, USHORT u_usCount,
                                        _ModelPosition* u_pPositions)
{
    calls.push_back("SetSource");
    sourcePattern = u_pIPattern;
    sourceColorway = u_usColorway;
    // A null position array is stored as an empty list whatever the count says.
    sourcePositions.assign(u_pPositions, u_pPositions + (u_pPositions ? u_usCount : 0));
    return S_OK;
}

HRESULT FakeOverviewRenderer::Render(int a, int b, unsigned int* buffer, int c, unsigned int bufferWidth,
                                     unsigned int bufferHeight, unsigned int w, unsigned int h, double scaleX,
                                     double scaleY)
{
    calls.push_back("Render");
    // Recorded before the checks, so failed calls are visible too. The last value is the buffer's
    // first pixel as it was before painting, so a non-null buffer must hold at least one.
    renders.push_back({a, b, c, buffer, bufferWidth, bufferHeight, w, h, scaleX, scaleY, buffer ? buffer[0] : 0u});
    // A requested failure comes before the buffer check and leaves the pixels untouched.
    if (failWith) {
        SetError(failWith, __LINE__, "AnnotationDoubles.cpp");
        return E_FAIL;
    }
    if (!buffer)
        return E_POINTER;
    // Paints the requested area clipped to the buffer, with bufferWidth as the row stride. A 3 by
    // 2 area in a buffer 4 wide fills elements 0 to 2 and 4 to 6. The 64-bit index avoids wrapping
    // in 32 bits.
    for (unsigned int j = 0; j < h && j < bufferHeight; ++j)
        for (unsigned int i = 0; i < w && i < bufferWidth; ++i)
            buffer[uint64_t{j} * bufferWidth + i] = kPaint;
    return S_OK;
}

// ---- class objects -----------------------------------------------------------------------------

CComPtr<AnnotationClass> AnnotationClass::Register(REFCLSID clsid, const GUID* category)
{
    CComPtr<AnnotationClass> held = MakeObject<AnnotationClass>();
    if (!held)
        return nullptr;
    held->clsid_ = clsid;
    if (category) {
        held->category_ = *category;
        held->hasCategory_ = true;
        if (FAILED(com::RegisterClassCategory(clsid, *category)))
            return nullptr;
    }
    // COM keeps its own reference to the class object, so dropping the returned pointer doesn't
    // end the registration. The cookie stored here is what Revoke needs for that.
    if (FAILED(CoRegisterClassObject(clsid, held->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &held->cookie_)))
        return nullptr;
    return held;
}

CComPtr<AnnotationClass> AnnotationClass::RegisterRenderer(FakeOverviewRenderer* renderer)
{
    CComPtr<AnnotationClass> held = MakeObject<AnnotationClass>();
    if (!held)
        return nullptr;
    held->clsid_ = CLSID_OverviewRenderer;
    // With fixed_ set, each activation returns this same renderer, so the test can inspect the
    // calls on the object it passed in. The renderer must not be null.
    held->fixed_ = renderer->GetUnknown();
    if (FAILED(CoRegisterClassObject(CLSID_OverviewRenderer, held->GetUnknown(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &held->cookie_)))
        return nullptr;
    return held;
}

// Can be called again: the flag and the cookie are cleared, so a second call does nothing and
// returns S_OK.
HRESULT AnnotationClass::Revoke()
{
    if (hasCategory_)
        com::UnregisterClassCategory(clsid_, category_);
    hasCategory_ = false;
    fixed_.Release();
    const HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}

HRESULT AnnotationClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Counts attempts, including those that fail below. The locals named made further down are the
    // new objects and hide this counter.
    ++made;
    if (fixed_)
        return fixed_->QueryInterface(iid, object);
    if (clsid_ == CLSID_FakeEmbeddedObject) {
        CComPtr<FakeEmbeddedObject> made = MakeObject<FakeEmbeddedObject>();
        // QueryInterface adds the caller's reference before the local pointer drops its own. If
        // the interface isn't supported, the new object is destroyed on return.
        return made ? made->QueryInterface(iid, object) : E_OUTOFMEMORY;
    }
    if (clsid_ == CLSID_FakeEmbeddedObjectNoTag) {
        CComPtr<FakeEmbeddedObjectNoTag> made = MakeObject<FakeEmbeddedObjectNoTag>();
        return made ? made->QueryInterface(iid, object) : E_OUTOFMEMORY;
    }
    if (clsid_ == CLSID_FakeVectorObj) {
        CComPtr<FakeVectorObj> made = MakeObject<FakeVectorObj>();
        return made ? made->QueryInterface(iid, object) : E_OUTOFMEMORY;
    }
    return REGDB_E_CLASSNOTREG;
}

// ---- rendered model ----------------------------------------------------------------------------

CComPtr<FakeRenderedModel> FakeRenderedModel::Make(CComPtr<FakeImageModel> lines, _EPixmapType type)
{
    CComPtr<FakeRenderedModel> made = MakeObject<FakeRenderedModel>();
    if (made) {
        made->lines = std::move(lines);
        made->pixmapType = type;
    }
    return made;
}

HRESULT FakeRenderedModel::ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray)
{
    // One entry per line and not per call, so tests can match reads with discards when the ranges
    // differ: start 10 and width 3 log read 10, read 11 and read 12.
    for (int i = 0; i < u_inWidth; ++i)
        log.push_back("read " + std::to_string(u_inStartX + i));
    // The data comes from the wrapped model, which has to be set by then.
    return lines->ReadLines(u_inStartX, u_inWidth, u_ppLineArray);
}

HRESULT FakeRenderedModel::DiscardLines(int u_inStartX, int u_inWidth)
{
    // Only logs; the wrapped model isn't told.
    for (int i = 0; i < u_inWidth; ++i)
        log.push_back("discard " + std::to_string(u_inStartX + i));
    return S_OK;
}

HRESULT FakeRenderedModel::GetPixmapType(_EPixmapType* u_pePixmapType)
{
    if (!u_pePixmapType)
        return E_POINTER;
    *u_pePixmapType = pixmapType;
    return S_OK;
}
