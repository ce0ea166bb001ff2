#include "Basic/APP/coordunit/CoordPool.h"

namespace {

constexpr const char* kSource = "CoordPool";

// Fills entries [from, to) of the array from the pair class factory; the first failure is
// returned, leaving the later entries empty.
HRESULT MakePairs(CComPtrArray<ICoordPair>& pairs, ULONG from, ULONG to)
{
    CComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(CLSID_CoordPair, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    for (ULONG i = from; i < to; ++i) {
        CComPtr<ICoordPair> pair;
        hr = factory->CreateInstance(nullptr, IID_ICoordPair, reinterpret_cast<void**>(&pair));
        if (FAILED(hr))
            return hr;
        pairs.SetAt(i, pair);
    }
    return S_OK;
}

}  // namespace

HRESULT CCoordPool::FinalConstruct()
{
    m_pairs.SetSize(kGrowth, true, false);
    return MakePairs(m_pairs, 0, kGrowth);
}

HRESULT CCoordPool::GetCoordPair(LPSTR /*u_strLockName*/, ICoordPair** u_ppCoordPair)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const ULONG n = m_pairs.GetCount();
        for (ULONG i = 0; i < n; ++i) {
            ICoordPair* pair = m_pairs.GetAt(i);
            // An entry left empty by a failed growth is never lent.
            if (!pair)
                continue;
            pair->AddRef();
            if (pair->Release() == 1) {
                if (u_ppCoordPair) {
                    pair->AddRef();
                    *u_ppCoordPair = pair;
                }
                return;
            }
        }
        m_pairs.SetSize(n + kGrowth, true, false);
        ThrowIfFailedChecked(MakePairs(m_pairs, n, n + kGrowth), nullptr);
        if (u_ppCoordPair) {
            ICoordPair* pair = m_pairs.GetAt(n);
            pair->AddRef();
            *u_ppCoordPair = pair;
        }
    });
}
