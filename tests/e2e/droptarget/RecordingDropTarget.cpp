/*
 * Turns the OLE drag-and-drop callbacks into text lines passed to a sink, so that a drag can be
 * checked from a log. DragEnter lists the offered formats and effects. Drop then fetches the text
 * itself and, when every text is wanted, the code units and the 8-bit form too. Each call that
 * reports an effect narrows the source's allowed effects to copy. The object is reference counted
 * and deletes itself on the last Release, so it has to live on the heap.
 */
#include "RecordingDropTarget.h"

#include <wrl/client.h>

#include <cstdio>

#include "Utf16Units.h"

using Microsoft::WRL::ComPtr;

// The length is explicit, so the size counts no terminator: the two units D83D DE09 give four
// bytes. Zero units return early, because WideCharToMultiByte fails on a zero length; this also
// lets Drop pass a null pointer with 0.
std::string Utf16ToUtf8(const wchar_t* text, std::size_t units) {
    if (units == 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), result.data(), bytes, nullptr, nullptr);
    return result;
}

TRecordingDropTarget::TRecordingDropTarget(TLineSink Sink, bool everyText)
    : FSink(std::move(Sink)), FEveryText(everyText) {}

HRESULT STDMETHODCALLTYPE TRecordingDropTarget::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *ppvObject = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TRecordingDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefCount)); }

ULONG STDMETHODCALLTYPE TRecordingDropTarget::Release() {
    // The count is kept in a local because the member is gone after the delete. It starts at 1,
    // the creator's own reference.
    const LONG count = InterlockedDecrement(&FRefCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

std::string TRecordingDropTarget::FormatName(CLIPFORMAT Format) {
    switch (Format) {
        case CF_UNICODETEXT:
            return "CF_UNICODETEXT";
        case CF_TEXT:
            return "CF_TEXT";
        case CF_HDROP:
            return "CF_HDROP";
        default:
            // Registered formats end here; their numbers are handed out at run time and may differ
            // between sessions.
            return std::to_string(Format);
    }
}

void TRecordingDropTarget::Write(const std::string& line) {
    // Calling an empty std::function would throw into the OLE caller.
    if (FSink) FSink(line);
}

HRESULT STDMETHODCALLTYPE TRecordingDropTarget::DragEnter(IDataObject* pDataObj, DWORD, POINTL, DWORD* pdwEffect) {
    std::string line = "ENTER";
    ComPtr<IEnumFORMATETC> formats;
    if (pDataObj && SUCCEEDED(pDataObj->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
        FORMATETC format{};
        ULONG fetched = 0;
        while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
            line += ' ';
            line += FormatName(format.cfFormat);
            // The enumerator allocates the target device and leaves freeing it to the caller.
            if (format.ptd) CoTaskMemFree(format.ptd);
        }
    } else {
        line += " (no enumerator)";
    }
    // The effects the source allows: a drag of ours offers copy and nothing else.
    line += " ALLOWED";
    // Read before the mask below overwrites it: copy and move (3) logs "COPY MOVE" and returns 1,
    // while move alone (2) returns 0, which refuses the drop.
    const DWORD allowed = pdwEffect ? *pdwEffect : DROPEFFECT_NONE;
    if (allowed == DROPEFFECT_NONE) line += " NONE";
    if (allowed & DROPEFFECT_COPY) line += " COPY";
    if (allowed & DROPEFFECT_MOVE) line += " MOVE";
    if (allowed & DROPEFFECT_LINK) line += " LINK";
    Write(line);
    if (pdwEffect) *pdwEffect &= DROPEFFECT_COPY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TRecordingDropTarget::DragOver(DWORD, POINTL, DWORD* pdwEffect) {
    // OLE passes the allowed effects afresh on each call, so the narrowing in DragEnter does not
    // carry over.
    if (pdwEffect) *pdwEffect &= DROPEFFECT_COPY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TRecordingDropTarget::DragLeave() {
    Write("LEAVE");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TRecordingDropTarget::Drop(IDataObject* pDataObj, DWORD, POINTL, DWORD* pdwEffect) {
    Write("DROP");
    FORMATETC request{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    const HRESULT hr = pDataObj ? pDataObj->GetData(&request, &medium) : E_POINTER;
    if (SUCCEEDED(hr) && medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const SIZE_T bytes = GlobalSize(medium.hGlobal);
        const auto* text = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal));
        // The block can be larger than its text or lack a terminator, so the scan stops at
        // whichever comes first.
        std::size_t units = 0;
        if (text)
            while (units < bytes / sizeof(wchar_t) && text[units] != L'\0') ++units;
        Write("TEXT " + Utf16ToUtf8(text, units));
        if (FEveryText) Write("UNITS " + grinpad::test::Utf16UnitsText(std::wstring_view(text ? text : L"", text ? units : 0)));
        if (text) GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    } else {
        // A success with another medium still has to be released; it logs NOTEXT 0x00000000.
        if (SUCCEEDED(hr)) ReleaseStgMedium(&medium);
        char code[32];
        std::snprintf(code, sizeof code, "NOTEXT 0x%08lX", static_cast<unsigned long>(hr));
        Write(code);
    }
    // Asked for even when the Unicode text was missing.
    if (FEveryText) RecordEightBitText(pDataObj);
    if (pdwEffect) *pdwEffect &= DROPEFFECT_COPY;
    return S_OK;
}

void TRecordingDropTarget::RecordEightBitText(IDataObject* pDataObj) {
    // The 8-bit text, as a program that reads only that takes it.
    FORMATETC eightBit{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM ansi{};
    const HRESULT got = pDataObj ? pDataObj->GetData(&eightBit, &ansi) : E_POINTER;
    if (SUCCEEDED(got) && ansi.tymed == TYMED_HGLOBAL && ansi.hGlobal) {
        const SIZE_T bytes = GlobalSize(ansi.hGlobal);
        const auto* chars = static_cast<const char*>(GlobalLock(ansi.hGlobal));
        std::size_t length = 0;
        if (chars)
            while (length < bytes && chars[length] != '\0') ++length;
        // The bytes go out unconverted, in the source's code page.
        Write("ANSI " + std::string(chars ? chars : "", length));
        if (chars) GlobalUnlock(ansi.hGlobal);
        ReleaseStgMedium(&ansi);
    } else {
        if (SUCCEEDED(got)) ReleaseStgMedium(&ansi);
        char code[32];
        std::snprintf(code, sizeof code, "NOANSI 0x%08lX", static_cast<unsigned long>(got));
        Write(code);
    }
}
