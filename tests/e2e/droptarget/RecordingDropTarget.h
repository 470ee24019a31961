#pragma once
// An OLE drop target that writes down what a drag offers and what it drops, one line per
// event, through a sink the owner provides:
//   ENTER <formats in enumeration order> ALLOWED <effects the source allows>
//         (formats: CF_UNICODETEXT, CF_TEXT, CF_HDROP or a number; effects: COPY MOVE LINK or NONE)
//   LEAVE
//   DROP
//   TEXT <the dropped CF_UNICODETEXT text as UTF-8>   or   NOTEXT 0x<GetData result>
// It accepts copy and nothing else.

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>

class TRecordingDropTarget final : public IDropTarget {
public:
    using TLineSink = std::function<void(const std::string& Line)>;

    // With `everyText`, a drop also records the Unicode text's code units ("UNITS D83D DE09")
    // and the 8-bit text ("ANSI (wink)", or "NOANSI <result>").
    explicit TRecordingDropTarget(TLineSink Sink, bool everyText = false);
    TRecordingDropTarget(const TRecordingDropTarget&) = delete;
    TRecordingDropTarget& operator=(const TRecordingDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    // "CF_UNICODETEXT", "CF_TEXT", "CF_HDROP", otherwise the number.
    static std::string FormatName(CLIPFORMAT Format);

private:
    ~TRecordingDropTarget() = default;
    void Write(const std::string& line);
    void RecordEightBitText(IDataObject* pDataObj);

    LONG FRefCount = 1;
    TLineSink FSink;
    bool FEveryText;
};

std::string Utf16ToUtf8(const wchar_t* text, std::size_t units);
