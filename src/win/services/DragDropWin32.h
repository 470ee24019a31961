#pragma once
// DragDropWin32: the Windows back end of TNativeDragSource. It sets up OLE for the
// process, runs one modal OLE drag for the component, and supplies the two COM objects
// the system's drag loop talks to: TDropSource (IDropSource) and TDataObject
// (IDataObject), which renders the dragged data only when the drop target asks for it.

#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include "NativeDnD.h"

namespace grinpad {

// OLE for the process: the program entry creates one before anything else and keeps it
// until the end, so OleInitialize runs when the program starts and OleUninitialize when
// it ends. Its result is kept only for the curious; nothing depends on it.
class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    HRESULT InitializeResult() const { return FResult; }

private:
    HRESULT FResult;
};

// Runs one complete, modal drag for Source offering copy as the only effect, then calls
// Source.DoDragEnd(), whatever the outcome. This is the component's TDragRunner. An
// exception raised by the component's data events while the drag runs cannot cross the
// system's drag loop; it is kept and thrown again from here once the drag has ended.
void ExecuteDragDrop(TNativeDragSource& Source);

// The two COM objects of one drag, each returned with the only reference. The data
// object fixes its offered formats from Source's events at this moment. Both keep a
// plain reference to Source, which must outlive them.
Microsoft::WRL::ComPtr<IDataObject> CreateDataObject(TNativeDragSource& Source);
Microsoft::WRL::ComPtr<IDropSource> CreateDropSource(TNativeDragSource& Source);

// Number of TDataObject and TDropSource instances alive in the process.
long LiveDragDropObjects();

// The global-memory routines the data object renders its blocks with. Tests swap them to
// watch the allocations and to make an allocation or a lock fail.
struct TGlobalMemoryRoutines {
    HGLOBAL(WINAPI* Alloc)(UINT Flags, SIZE_T Bytes) = nullptr;
    LPVOID(WINAPI* Lock)(HGLOBAL Block) = nullptr;
    HGLOBAL(WINAPI* Free)(HGLOBAL Block) = nullptr;
};

// Installs Routines (an empty member stands for the system routine) and returns the
// ones in use before.
TGlobalMemoryRoutines SetGlobalMemoryRoutines(const TGlobalMemoryRoutines& Routines);

}  // namespace grinpad
