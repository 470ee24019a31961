#include "DragDropWin32.h"

#include "WinText.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace grinpad {

namespace {

// Flags of every block handed out: GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE.
constexpr UINT DataBlockFlags = 0x2042;

// Header of a file-drop block, as the shell reads it: offset of the names, drop point,
// non-client flag, wide-names flag; five 32-bit fields, 20 bytes.
constexpr std::uint32_t FileDropHeaderSize = 20;

TGlobalMemoryRoutines g_memory{&GlobalAlloc, &GlobalLock, &GlobalFree};
LONG g_liveObjects = 0;

void PutUInt32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::vector<unsigned char> UnitsAsBytes(const std::wstring& units) {
    std::vector<unsigned char> bytes(units.size() * sizeof(wchar_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// Copies bytes into a new global block of exactly their size. The block is unlocked
// before it is returned; on failure nothing is left allocated.
HRESULT MakeDataBlock(const std::vector<unsigned char>& bytes, HGLOBAL& block) {
    block = g_memory.Alloc(DataBlockFlags, bytes.size());
    if (!block) return E_OUTOFMEMORY;
    void* target = g_memory.Lock(block);
    if (!target) {
        g_memory.Free(block);
        block = nullptr;
        return E_OUTOFMEMORY;
    }
    if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return S_OK;
}

// Counts an object in and out of LiveDragDropObjects.
class TLiveCount {
public:
    TLiveCount() { InterlockedIncrement(&g_liveObjects); }
    ~TLiveCount() { InterlockedDecrement(&g_liveObjects); }
    TLiveCount(const TLiveCount&) = delete;
    TLiveCount& operator=(const TLiveCount&) = delete;
};

// Reference counting and QueryInterface for a class that implements one interface.
template <class TInterface>
class TInterfacedObject : public TInterface {
public:
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(TInterface))) {
            *ppvObject = static_cast<TInterface*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&FRefCount)); }

    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = InterlockedDecrement(&FRefCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

protected:
    TInterfacedObject() = default;
    virtual ~TInterfacedObject() = default;

private:
    LONG FRefCount = 1;  // the creator's reference
    TLiveCount FLive;
};

class TDropSource final : public TInterfacedObject<IDropSource> {
public:
    explicit TDropSource(TNativeDragSource& Source) : FSource(Source) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override {
        if (fEscapePressed) return DRAGDROP_S_CANCEL;
        if (!(grfKeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    [[maybe_unused]] TNativeDragSource& FSource;
};

class TDataObject final : public TInterfacedObject<IDataObject> {
public:
    explicit TDataObject(TNativeDragSource& Source) : FSource(Source) {
        auto offer = [this](CLIPFORMAT format) {
            FORMATETC entry{};
            entry.cfFormat = format;
            entry.ptd = nullptr;
            entry.dwAspect = DVASPECT_CONTENT;
            entry.lindex = -1;
            entry.tymed = TYMED_HGLOBAL;
            FFormats.push_back(entry);
        };
        if (Source.OnDragGetFileList) offer(CF_HDROP);
        if (Source.OnDragGetStringData) {
            offer(CF_UNICODETEXT);
            offer(CF_TEXT);
        }
    }

    // The first exception a data event raised, for ExecuteDragDrop to throw again.
    std::exception_ptr TakePendingError() { return std::exchange(FPendingError, nullptr); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override {
        if (!pformatetcIn || !pmedium) return E_INVALIDARG;
        if (!Matches(*pformatetcIn)) return DV_E_FORMATETC;
        try {
            std::vector<unsigned char> bytes;
            switch (pformatetcIn->cfFormat) {
                case CF_UNICODETEXT:
                case CF_TEXT: {
                    std::string text;
                    if (pformatetcIn->cfFormat == CF_UNICODETEXT)
                        FSource.DoGetStringData(text);
                    else
                        FSource.DoGetEightBitStringData(text);
                    if (text.empty()) return DV_E_FORMATETC;
                    const std::wstring units = Widen(text);
                    if (pformatetcIn->cfFormat == CF_UNICODETEXT) {
                        bytes = UnitsAsBytes(units + L'\0');
                    } else {
                        // The program's 8-bit code page is UTF-8.
                        const std::string ansi = Narrow(units);
                        bytes.assign(ansi.begin(), ansi.end());
                        bytes.push_back(0);
                    }
                    break;
                }
                case CF_HDROP: {
                    if (!FFileList) {
                        FFileList = std::make_unique<TStringList>();
                        FSource.DoGetFileList(*FFileList);
                    }
                    std::wstring names;
                    for (const std::string& name : *FFileList) {
                        names += Widen(name);
                        names += L'\0';
                    }
                    names += L'\0';
                    const std::vector<unsigned char> nameBytes = UnitsAsBytes(names);
                    bytes.assign(FileDropHeaderSize, 0);
                    PutUInt32(bytes, 0, FileDropHeaderSize);  // pFiles
                    PutUInt32(bytes, 16, 0xFFFFFFFFu);        // fWide: all bits set
                    bytes.insert(bytes.end(), nameBytes.begin(), nameBytes.end());
                    break;
                }
                default:
                    return DV_E_FORMATETC;
            }
            HGLOBAL block = nullptr;
            const HRESULT hr = MakeDataBlock(bytes, block);
            if (FAILED(hr)) return hr;
            pmedium->tymed = TYMED_HGLOBAL;
            pmedium->hGlobal = block;
            pmedium->pUnkForRelease = nullptr;
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            if (!FPendingError) FPendingError = std::current_exception();
            return E_UNEXPECTED;
        }
    }

    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) override {
        if (!pformatetc) return E_INVALIDARG;
        return Matches(*pformatetc) ? S_OK : DV_E_FORMATETC;
    }

    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override {
        if (!ppenumFormatEtc) return E_POINTER;
        *ppenumFormatEtc = nullptr;
        if (dwDirection != DATADIR_GET || FFormats.empty()) return E_NOTIMPL;
        return SHCreateStdEnumFmtEtc(static_cast<UINT>(FFormats.size()), FFormats.data(), ppenumFormatEtc);
    }

    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }

    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override {
        if (ppenumAdvise) *ppenumAdvise = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    bool Matches(const FORMATETC& request) const {
        for (const FORMATETC& entry : FFormats)
            if ((request.tymed & entry.tymed) != 0 && request.cfFormat == entry.cfFormat) return true;
        return false;
    }

    TNativeDragSource& FSource;
    std::unique_ptr<TStringList> FFileList;
    std::vector<FORMATETC> FFormats;
    std::exception_ptr FPendingError;
};

// Takes over the creator's reference of a new object. (mingw-w64's ComPtr::Attach adds a
// reference of its own, unlike the documented one, so it is not used for this.)
template <class T>
Microsoft::WRL::ComPtr<T> AdoptNew(T* object) {
    Microsoft::WRL::ComPtr<T> result;
    *result.GetAddressOf() = object;
    return result;
}

}  // namespace

OleSession::OleSession() : FResult(OleInitialize(nullptr)) {}

OleSession::~OleSession() { OleUninitialize(); }

Microsoft::WRL::ComPtr<IDataObject> CreateDataObject(TNativeDragSource& Source) {
    return AdoptNew<IDataObject>(new TDataObject(Source));
}

Microsoft::WRL::ComPtr<IDropSource> CreateDropSource(TNativeDragSource& Source) {
    return AdoptNew<IDropSource>(new TDropSource(Source));
}

void ExecuteDragDrop(TNativeDragSource& Source) {
    const Microsoft::WRL::ComPtr<TDataObject> dataObject = AdoptNew(new TDataObject(Source));
    const Microsoft::WRL::ComPtr<IDropSource> dropSource = CreateDropSource(Source);
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(dataObject.Get(), dropSource.Get(), DROPEFFECT_COPY, &effect);
    const std::exception_ptr error = dataObject->TakePendingError();
    Source.DoDragEnd();
    if (error) std::rethrow_exception(error);
}

long LiveDragDropObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

TGlobalMemoryRoutines SetGlobalMemoryRoutines(const TGlobalMemoryRoutines& Routines) {
    const TGlobalMemoryRoutines previous = g_memory;
    g_memory.Alloc = Routines.Alloc ? Routines.Alloc : &GlobalAlloc;
    g_memory.Lock = Routines.Lock ? Routines.Lock : &GlobalLock;
    g_memory.Free = Routines.Free ? Routines.Free : &GlobalFree;
    return previous;
}

}  // namespace grinpad
