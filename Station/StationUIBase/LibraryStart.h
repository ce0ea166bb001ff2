// station_ui_base::LibraryStart: the start of a station library. Each station library has one
// object of it, defined in the library's own code, and calls Enter at the top of its exports:
//   - the start work runs once, at the first export call that enters the library (never while
//     the library is loaded), under the module state of the library that compiles
//     StationUIBase in; calls that meet a start running on another thread wait for it;
//   - with a registry key, every Enter then gives the process's application object (the
//     program's, made after the library is loaded) that profile key when that object appeared
//     since the last call and has no key yet (InitRegistryKey);
//   - at unload the library calls End, which runs the end work under the library's module state
//     when a start ran and asked for it.
// The start work must not call an export of its own library (it would wait for itself).
// Define the object constinit: constant-initialised and trivially destructible, it may be used
// by any static object of the library, at load and at unload.
#pragma once

#include <atomic>
#include <mutex>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

namespace station_ui_base {

class STATIONUIBASE_LOCAL LibraryStart {
public:
    // The start work; returns whether the end work is due at unload.
    using StartWork = bool (*)();
    using EndWork = void (*)();

    // registryKey: the profile key Enter gives the process's application object, or null for a
    // library that gives none. Not copied: a text that lives as long as the library.
    constexpr explicit LibraryStart(LPCTSTR registryKey = nullptr, StartWork start = nullptr,
                                    EndWork end = nullptr)
        : registryKey_(registryKey), start_(start), end_(end)
    {
    }
    LibraryStart(const LibraryStart&) = delete;
    LibraryStart& operator=(const LibraryStart&) = delete;

    // For a library whose start and end work live in code that only its shared library links:
    // sets them at load, before the first export call.
    void SetWork(StartWork start, EndWork end);

    // The top of every export: Start, then KeyApplication.
    void Enter();
    // Runs the start work once (nothing when there is none), under the library's module state.
    void Start();
    // With a registry key: gives the process's application object the key when it is another
    // object than at the last call (InitRegistryKey: only when it has no key yet).
    void KeyApplication();
    // Records the process's application object as given the key, for a start work that called
    // InitRegistryKey itself.
    void NoteApplicationKeyed();
    // At unload: the end work under the library's module state, when the start work ran and
    // returned true.
    void End();

private:
    LPCTSTR registryKey_;
    StartWork start_;
    EndWork end_;
    std::once_flag started_;
    // Set once the start work has run: the exports' fast path, since every call_once sets
    // thread-local state even when the work is done.
    std::atomic<bool> startDone_{false};
    bool endDue_ = false;
    // The application object last given the key: written under keyMutex_ after its key was set,
    // so that an export that finds it unchanged may use the key at once.
    std::mutex keyMutex_;
    std::atomic<CWinApp*> keyedApplication_{nullptr};
};

}  // namespace station_ui_base

// The first line of an export that runs under the library's module state for its whole
// duration: switches to that state, then enters the library's start object.
#define STATION_LIBRARY_ENTER(libraryStart)      \
    AFX_MANAGE_STATE(AfxGetStaticModuleState()); \
    (libraryStart).Enter()
