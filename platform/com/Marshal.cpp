// Marshalled references and marshal data in streams.
#include "platform/com/Marshal.h"

#include <cstring>

#include "platform/com/AtlCom.h"
#include "platform/com/detail/Runtime.h"
#include "platform/win32/HandleTable.h"

namespace com::detail {

// The agile reference is a raw pointer, so the source must be cleared; otherwise both destructors
// would release the same reference.
ObjRef::ObjRef(ObjRef&& other) noexcept
    : agile_(other.agile_), exported_(std::move(other.exported_)), iid_(other.iid_)
{
    other.agile_ = nullptr;
}

ObjRef& ObjRef::operator=(ObjRef&& other) noexcept
{
    // Without this test a self-move would release the held reference in Reset and then go on with
    // nothing.
    if (this != &other) {
        Reset();
        agile_ = other.agile_;
        other.agile_ = nullptr;
        exported_ = std::move(other.exported_);
        iid_ = other.iid_;
    }
    return *this;
}

ObjRef::~ObjRef()
{
    Reset();
}

void ObjRef::Reset()
{
    // An agile object may be released on any thread; a stub handle releases on its home thread.
    if (agile_)
        agile_->Release();
    agile_ = nullptr;
    exported_.reset();
}

// The agile pointer is counted by hand, so the copy takes a reference of its own. The stub handle
// is shared, and is let go by the last ObjRef that holds it.
ObjRef ObjRef::Copy() const
{
    ObjRef copy;
    copy.agile_ = agile_;
    if (agile_)
        agile_->AddRef();
    copy.exported_ = exported_;
    copy.iid_ = iid_;
    return copy;
}

// Fills `out` in one of three ways: with the stub behind a proxy, with the agile object itself, or
// with a new export from the current apartment. A null object succeeds and leaves `out` empty,
// which Unmarshal turns back into a null pointer.
HRESULT MarshalOut(IUnknown* object, REFIID iid, ObjRef& out)
{
    out.Reset();
    if (!object)
        return S_OK;
    Apartment* current = CurrentApartment();
    if (!current)
        return CO_E_NOTINITIALIZED;
    IUnknown* asked = nullptr;
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&asked));
    if (FAILED(hr))
        return hr;
    if (!asked)
        return E_NOINTERFACE;
    out.iid_ = iid;

    // A proxy hands on the stub it stands for, so that no chain of proxies ever forms.
    void* manager = nullptr;
    if (SUCCEEDED(asked->QueryInterface(IID_ITarvoProxyManager, &manager)) && manager) {
        auto* proxy = static_cast<ProxyManager*>(static_cast<IUnknown*>(manager));
        // The target is taken before the two releases, since the proxy may go away with them.
        out.exported_ = proxy->target();
        proxy->Release();
        asked->Release();
        return S_OK;
    }
    if (IsAgileObject(asked)) {
        // The reference from QueryInterface moves into `out`, so `asked` is not released here;
        // ObjRef::Reset does that later.
        out.agile_ = asked;
        return S_OK;
    }
    // Agile objects have already returned above, so they need no proxy record. Any other interface
    // except IUnknown is refused here, before a stub is made that no other apartment could call.
    if (iid != IID_IUnknown && !HasProxyRecord(iid)) {
        asked->Release();
        return REGDB_E_IIDNOTREG;
    }
    // COM gives the same IUnknown pointer for an object whichever interface is asked, so this
    // pointer identifies the object to the export.
    IUnknown* identity = nullptr;
    hr = asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    if (FAILED(hr) || !identity) {
        asked->Release();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    uint64_t stub = current->Export(identity, iid, asked);
    if (stub == 0)
        return RPC_E_DISCONNECTED;
    out.exported_ = std::make_shared<ExportRef>(current->shared_from_this(), stub);
    return S_OK;
}

// Success does not imply a pointer: an empty reference gives S_OK with null, so callers that go on
// to use the result must test it. The agile case comes before the apartment test and so works on a
// thread that has no apartment.
HRESULT Unmarshal(const ObjRef& ref, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (ref.Empty())
        return S_OK;
    if (ref.agile_)
        return ref.agile_->QueryInterface(iid, object);
    Apartment* current = CurrentApartment();
    if (!current)
        return CO_E_NOTINITIALIZED;
    const ApartmentPtr& home = ref.exported_->home();
    // In the home apartment the caller gets the object's own interface from the stub, and no proxy
    // is made.
    if (home.get() == current)
        return home->StubInterface(ref.exported_->stub(), iid, true, object);
    if (home->Ended())
        return RPC_E_DISCONNECTED;
    ProxyManager* manager = nullptr;
    HRESULT hr = current->ProxyFor(ref.exported_, &manager);
    if (FAILED(hr))
        return hr;
    // The query gives the caller its own reference, so the one from ProxyFor is dropped whether
    // the query succeeds or fails.
    hr = manager->QueryInterface(iid, object);
    manager->Release();
    return hr;
}

namespace {

// Marshal data handed out through streams: the stream carries a tag and the id of the entry.
struct MarshalData {
    ObjRef ref;
    DWORD flags = MSHLFLAGS_NORMAL;
};

win32::HandleTable<MarshalData>& MarshalTable()
{
    // Never deleted, so no destructor at process exit releases objects whose marshal data is still
    // outstanding.
    static auto* table = new win32::HandleTable<MarshalData>;
    return *table;
}

// Layout of marshal data in a stream: 8-byte tag, 32-bit entry id, 32-bit flags, both
// little-endian as they are in memory here.
constexpr char kTag[8] = {'T', 'R', 'V', 'O', 'M', 'S', 'H', 'L'};
// 8 bytes of tag, 4 of id and 4 of flags.
constexpr ULONG kDataSize = 16;

HRESULT ReadMarshalData(IStream* stream, uint32_t& id)
{
    if (!stream)
        return E_INVALIDARG;
    unsigned char data[kDataSize];
    ULONG read = 0;
    HRESULT hr = stream->Read(data, kDataSize, &read);
    if (FAILED(hr))
        return hr;
    // The count is tested first, so a short read never has its unfilled bytes compared. The flags
    // at offset 12 are not read back; CoUnmarshalInterface uses those kept in the table entry.
    if (read != kDataSize || std::memcmp(data, kTag, sizeof(kTag)) != 0)
        return E_INVALIDARG;
    std::memcpy(&id, data + 8, sizeof(id));
    return S_OK;
}

}  // namespace

}  // namespace com::detail

using namespace com::detail;

namespace com {

// Asks two questions in turn: whether the object answers the agile marker interface, and if not,
// whether its IMarshal names the free-threaded marshaler as its unmarshal class. An object with
// custom marshalling of another class is therefore not agile. The references gained by asking are
// released at once, as only the answer counts.
bool IsAgileObject(IUnknown* object)
{
    if (!object)
        return false;
    void* agile = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_ITarvoAgileObject, &agile)) && agile) {
        static_cast<IUnknown*>(agile)->Release();
        return true;
    }
    IMarshal* marshal = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal))) && marshal) {
        CLSID unmarshaler{};
        bool freeThreaded = SUCCEEDED(marshal->GetUnmarshalClass(IID_IUnknown, object, MSHCTX_INPROC, nullptr,
                                                                 MSHLFLAGS_NORMAL, &unmarshaler)) &&
                            unmarshaler == CLSID_InProcFreeMarshaler;
        marshal->Release();
        return freeThreaded;
    }
    return false;
}

}  // namespace com

HRESULT CoMarshalInterface(IStream* stream, REFIID iid, IUnknown* object, DWORD, LPVOID, DWORD flags)
{
    if (!stream || !object)
        return E_INVALIDARG;
    auto data = std::make_shared<MarshalData>();
    data->flags = flags;
    HRESULT hr = MarshalOut(object, iid, data->ref);
    if (FAILED(hr))
        return hr;
    // The entry must be in the table before the write, because the stream carries its id. If the
    // write then fails, the entry is removed below, so that it does not keep the object referenced
    // with no stream to reach it.
    uint32_t id = MarshalTable().Add(data);
    if (id == 0)
        return E_OUTOFMEMORY;
    unsigned char bytes[kDataSize];
    std::memcpy(bytes, kTag, sizeof(kTag));
    std::memcpy(bytes + 8, &id, sizeof(id));
    std::memcpy(bytes + 12, &flags, sizeof(flags));
    ULONG written = 0;
    hr = stream->Write(bytes, kDataSize, &written);
    // A stream may report success for a partial write; 12 of the 16 bytes, say, could not be read
    // back, so that counts as failure too.
    if (SUCCEEDED(hr) && written != kDataSize)
        hr = STG_E_MEDIUMFULL;
    if (FAILED(hr))
        MarshalTable().Remove(id);
    return hr;
}

HRESULT CoUnmarshalInterface(IStream* stream, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // Tested before the stream is read, so a thread without an apartment neither moves the
    // position nor uses up the data.
    if (!CurrentApartment())
        return CO_E_NOTINITIALIZED;
    uint32_t id = 0;
    HRESULT hr = ReadMarshalData(stream, id);
    if (FAILED(hr))
        return hr;
    // This shared pointer keeps the entry alive after its removal from the table below. When two
    // threads find the same normal entry, the removal lets just one go on. Entries with other
    // flags, such as MSHLFLAGS_TABLESTRONG, stay for further unmarshals.
    std::shared_ptr<MarshalData> data = MarshalTable().Find(id);
    if (!data)
        return CO_E_OBJNOTCONNECTED;
    // Normal marshal data is used up by its one unmarshal, whatever its outcome.
    if (data->flags == MSHLFLAGS_NORMAL && !MarshalTable().Remove(id))
        return CO_E_OBJNOTCONNECTED;
    // IID_NULL asks for the interface that was marshalled.
    REFIID wanted = iid == IID_NULL ? data->ref.iid_ : iid;
    void* marshalled = nullptr;
    hr = Unmarshal(data->ref, data->ref.iid_, &marshalled);
    if (FAILED(hr))
        return hr;
    if (!marshalled)
        return S_OK;
    if (wanted == data->ref.iid_) {
        *object = marshalled;
        return S_OK;
    }
    hr = static_cast<IUnknown*>(marshalled)->QueryInterface(wanted, object);
    // On success `object` has its own reference from the query, so the first one is dropped in
    // either case.
    static_cast<IUnknown*>(marshalled)->Release();
    return hr;
}

// Reads at the current position, so the stream must stand at the start of the data. Releasing the
// same data twice gives CO_E_OBJNOTCONNECTED the second time.
HRESULT CoReleaseMarshalData(IStream* stream)
{
    uint32_t id = 0;
    HRESULT hr = ReadMarshalData(stream, id);
    if (FAILED(hr))
        return hr;
    return MarshalTable().Remove(id) ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, LPUNKNOWN object, LPSTREAM* stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    IStream* created = nullptr;
    HRESULT hr = com::CreateMemoryStream(&created);
    if (FAILED(hr))
        return hr;
    hr = CoMarshalInterface(created, iid, object, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    // The write left the position at 16, behind the data; without the rewind the receiving thread
    // would read nothing and get E_INVALIDARG.
    LARGE_INTEGER start{};
    created->Seek(start, STREAM_SEEK_SET, nullptr);
    *stream = created;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID iid, LPVOID* object)
{
    if (!stream)
        return E_INVALIDARG;
    HRESULT hr = CoUnmarshalInterface(stream, iid, object);
    stream->Release();
    return hr;
}
