/*
 * Creates, copies, indexes and resizes arrays whose type prefix and descriptor share one heap
 * block, with the elements in a second block at pvData. Callers hold a pointer to the descriptor,
 * so helpers step back over the prefix to read the element type or free the block. Flags derived
 * from that type decide how CopyElement duplicates and ClearElements releases an element. New
 * storage is zeroed, and a zero element owns nothing, so cleanup can run over partly filled
 * arrays. Destroying and resizing are refused while the lock count is above zero.
 */
#include "platform/com/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/com/Variant.h"

namespace {

// Each array is allocated with a prefix that keeps its element type, as the platform keeps it
// just before the descriptor.
struct Prefix {
    // The exact type is kept here because fFeatures only tells owning types apart: VT_I4 and
    // VT_R4, for example, give the same flags and element size.
    VARTYPE vt;
    unsigned char padding[14];
};
static_assert(sizeof(Prefix) == 16);

constexpr UINT kMaxDims = 64;

// Valid only for descriptors made by AllocateDescriptor; in front of one built elsewhere the bytes
// are not a prefix.
Prefix* PrefixOf(SAFEARRAY* array)
{
    return reinterpret_cast<Prefix*>(reinterpret_cast<unsigned char*>(array) - sizeof(Prefix));
}

ULONG ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
        return sizeof(IUnknown*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

USHORT FeaturesOf(VARTYPE vt)
{
    USHORT features = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR)
        features |= FADF_BSTR;
    else if (vt == VT_UNKNOWN)
        features |= FADF_UNKNOWN;
    else if (vt == VT_VARIANT)
        features |= FADF_VARIANT;
    return features;
}

// Total element count, or false when it overflows what one allocation may hold.
bool CountElements(const SAFEARRAY* array, size_t& count)
{
    count = 1;
    for (USHORT i = 0; i < array->cDims; ++i) {
        size_t elements = array->rgsabound[i].cElements;
        // Dividing the limit keeps the test itself from overflowing. With a count of 2^30 and 2^11
        // elements, 2^40 / 2^11 is 2^29, so the product is refused before it is formed. An empty
        // dimension skips the division by zero and makes the count 0.
        if (elements != 0 && count > (size_t(1) << 40) / elements)
            return false;
        count *= elements;
    }
    return count <= ((size_t(1) << 40) / (array->cbElements ? array->cbElements : 1));
}

SAFEARRAY* AllocateDescriptor(VARTYPE vt, UINT dims)
{
    // offsetof leaves out the one bound the struct declares, so exactly `dims` bounds follow the
    // fixed fields.
    size_t size = sizeof(Prefix) + offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(std::calloc(1, size));
    if (!block)
        return nullptr;
    reinterpret_cast<Prefix*>(block)->vt = vt;
    auto* array = reinterpret_cast<SAFEARRAY*>(block + sizeof(Prefix));
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = FeaturesOf(vt);
    array->cbElements = ElementSize(vt);
    return array;
}

void FreeDescriptor(SAFEARRAY* array)
{
    std::free(PrefixOf(array));
}

// Frees what elements [first, first + count) own.
void ClearElements(SAFEARRAY* array, size_t first, size_t count)
{
    unsigned char* data = static_cast<unsigned char*>(array->pvData) + first * array->cbElements;
    for (size_t i = 0; i < count; ++i, data += array->cbElements) {
        if (array->fFeatures & FADF_BSTR) {
            BSTR* text = reinterpret_cast<BSTR*>(data);
            SysFreeString(*text);
            *text = nullptr;
        } else if (array->fFeatures & FADF_UNKNOWN) {
            IUnknown** unknown = reinterpret_cast<IUnknown**>(data);
            if (*unknown)
                (*unknown)->Release();
            *unknown = nullptr;
        } else if (array->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(data));
        }
    }
}

// Copies one element from `source` into zeroed `target` storage of the same type.
HRESULT CopyElement(const SAFEARRAY* array, const void* source, void* target)
{
    if (array->fFeatures & FADF_BSTR) {
        BSTR text = *static_cast<const BSTR*>(source);
        BSTR copy = nullptr;
        // A null BSTR stays null, so null is not a failure here. Taking the length from
        // SysStringLen keeps embedded zero characters.
        if (text) {
            copy = SysAllocStringLen(text, SysStringLen(text));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(target) = copy;
    } else if (array->fFeatures & FADF_UNKNOWN) {
        IUnknown* unknown = *static_cast<IUnknown* const*>(source);
        if (unknown)
            unknown->AddRef();
        *static_cast<IUnknown**>(target) = unknown;
    } else if (array->fFeatures & FADF_VARIANT) {
        // Makes the target a valid empty VARIANT first, because VariantCopy clears its target and
        // would otherwise release whatever the bytes happen to hold.
        VariantInit(static_cast<VARIANT*>(target));
        return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    } else {
        std::memcpy(target, source, array->cbElements);
    }
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds)
{
    if (dims == 0 || dims > kMaxDims || !bounds || ElementSize(vt) == 0)
        return nullptr;
    SAFEARRAY* array = AllocateDescriptor(vt, dims);
    if (!array)
        return nullptr;
    // Callers give the leftmost dimension first, and the descriptor stores it last: counts {2, 3}
    // become rgsabound[0] = 3 and rgsabound[1] = 2.
    for (UINT i = 0; i < dims; ++i)
        array->rgsabound[dims - 1 - i] = bounds[i];
    size_t count;
    if (!CountElements(array, count)) {
        FreeDescriptor(array);
        return nullptr;
    }
    // An empty array still gets storage for one element, so a null pvData can only mean that the
    // allocation failed.
    array->pvData = std::calloc(count ? count : 1, array->cbElements);
    if (!array->pvData) {
        FreeDescriptor(array);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    size_t count;
    if (CountElements(array, count))
        ClearElements(array, 0, count);
    std::free(array->pvData);
    FreeDescriptor(array);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy)
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!source)
        return S_OK;
    SAFEARRAY* target = AllocateDescriptor(PrefixOf(source)->vt, source->cDims);
    if (!target)
        return E_OUTOFMEMORY;
    for (USHORT i = 0; i < source->cDims; ++i)
        target->rgsabound[i] = source->rgsabound[i];
    size_t count;
    CountElements(source, count);
    target->pvData = std::calloc(count ? count : 1, target->cbElements);
    if (!target->pvData) {
        FreeDescriptor(target);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < count; ++i) {
        HRESULT hr = CopyElement(source, static_cast<unsigned char*>(source->pvData) + i * source->cbElements,
                                 static_cast<unsigned char*>(target->pvData) + i * target->cbElements);
        if (FAILED(hr)) {
            // Slots that were not reached are still zero, so destroying the partial copy releases
            // only what was already copied.
            SafeArrayDestroy(target);
            return hr;
        }
    }
    *copy = target;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt)
{
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = PrefixOf(array)->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    // Dimensions count from 1 at the left while rgsabound runs from the right: with 3 dimensions,
    // dim 1 is entry 2 and dim 3 is entry 0.
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[array->cDims - dim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    // The sum is formed in 64 bits before narrowing. An empty dimension gives an upper bound one
    // below the lower: lower bound 0 and count 0 give -1.
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
    *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks == 0xFFFF)
        return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // An unlock without a matching lock is refused, since decrementing 0 would wrap the unsigned
    // count and leave the array locked.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // The pointer is handed out only once the lock is held, because SafeArrayRedim may move the
    // storage of an unlocked array.
    HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr))
        return hr;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    return SafeArrayUnlock(array);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element)
{
    if (!array || !indices || !element)
        return E_INVALIDARG;
    size_t offset = 0;
    size_t stride = 1;
    // The leftmost index moves fastest, so the stride starts at 1 and grows by each dimension's
    // count. In a 2 x 3 array with lower bounds 0, indices {1, 2} give 1 * 1 + 2 * 2 = 5, the last
    // of six elements.
    for (USHORT i = 0; i < array->cDims; ++i) {
        const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - 1 - i];
        int64_t relative = static_cast<int64_t>(indices[i]) - b.lLbound;
        if (relative < 0 || relative >= static_cast<int64_t>(b.cElements))
            return DISP_E_BADINDEX;
        offset += static_cast<size_t>(relative) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<unsigned char*>(array->pvData) + offset * array->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value)
{
    if (!value)
        return E_INVALIDARG;
    void* element;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr))
        return hr;
    // The caller's storage is overwritten without being released first, so `value` must not point
    // at something that still owns a resource.
    return CopyElement(array, element, value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value)
{
    void* element;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &element);
    if (FAILED(hr))
        return hr;
    if (array->fFeatures & (FADF_BSTR | FADF_UNKNOWN)) {
        // These two take the value itself, not a pointer to it.
        void* copy = nullptr;
        // The copy is made before the old element is released: `value` may be the very BSTR or
        // interface stored there, and a failed copy leaves the element unchanged.
        hr = CopyElement(array, &value, &copy);
        if (FAILED(hr))
            return hr;
        ClearElements(array, static_cast<size_t>(static_cast<unsigned char*>(element) -
                                                 static_cast<unsigned char*>(array->pvData)) /
                                 array->cbElements,
                      1);
        std::memcpy(element, &copy, sizeof(copy));
        return S_OK;
    }
    if (!value)
        return E_INVALIDARG;
    if (array->fFeatures & FADF_VARIANT) {
        VARIANT copy;
        VariantInit(&copy);
        hr = VariantCopy(&copy, static_cast<VARIANT*>(value));
        if (FAILED(hr))
            return hr;
        VariantClear(static_cast<VARIANT*>(element));
        // Moving the bytes passes ownership to the element; clearing `copy` afterwards would free
        // what the array now holds.
        std::memcpy(element, &copy, sizeof(copy));
        return S_OK;
    }
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* newBound)
{
    if (!array || !newBound)
        return E_INVALIDARG;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    size_t oldCount;
    CountElements(array, oldCount);
    // Entry 0 is the rightmost dimension, whose index moves slowest, so a new count there leaves
    // the offsets of the remaining elements alone. Going from 2 x 3 to 2 x 4 appends elements 6
    // and 7. The old bound is kept for the failure paths.
    SAFEARRAYBOUND old = array->rgsabound[0];
    array->rgsabound[0] = *newBound;
    size_t newCount;
    if (!CountElements(array, newCount)) {
        array->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    if (newCount < oldCount)
        ClearElements(array, newCount, oldCount - newCount);
    void* data = std::realloc(array->pvData, (newCount ? newCount : 1) * array->cbElements);
    if (!data) {
        array->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    array->pvData = data;
    // realloc leaves added bytes undefined, and later clears would take them for owned BSTRs,
    // interfaces or VARIANTs.
    if (newCount > oldCount)
        std::memset(static_cast<unsigned char*>(data) + oldCount * array->cbElements, 0,
                    (newCount - oldCount) * array->cbElements);
    return S_OK;
}
