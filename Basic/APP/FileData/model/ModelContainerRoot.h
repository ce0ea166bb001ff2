// CModelContainerRoot: what the image models of one package share with their package
// (ImageModelContainer): the reference count the models' AddRef and Release go to, the package
// lock, the condition on which a reader waits for a held line, and the members the models read
// and write (geometry, files, properties, flags, cookies). The package class derives from it.
//
// Threads. The package lock (recursive) guards the model properties, the cache members the
// models write, and every model's blocks, entries and records. The design's file lock (in the
// free list) guards the archivers and the free list and is taken before the package lock. The
// members that only the package sets before its models run (files, geometry, cookies, flags) are
// read without a lock. The release condition is safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Basic/APP/FileData/model/FreeListInTmpFile.h"
#include "Basic/APP/FileData/model/ModelHelpers.h"
#include "Basic/APP/FileData/model/RecursiveLock.h"
#include "Defines/TypeLibRecords.h"
#include "platform/com/Unknown.h"

class CBinFileArchiver;
class ITDErrorImpl;

// Main IDs of a package's tagged record: a normal package, and an exported single model. A
// package read from a record of any other ID holds legacy lines.
constexpr uint16_t kModelPackageMainId = 0x41FE;
constexpr uint16_t kExportedModelMainId = 500;
// The package's main ID while it reads an exported record back: a legacy one.
constexpr uint16_t kReadExportMainId = 0x0200;

// Colour information types of 32-bit legacy lines.
constexpr int16_t kColorInfoShifted = 20;
constexpr int16_t kColorInfoXyz = 30;

class CModelContainerRoot {
public:
    CModelContainerRoot() = default;
    virtual ~CModelContainerRoot() = default;
    CModelContainerRoot(const CModelContainerRoot&) = delete;
    CModelContainerRoot& operator=(const CModelContainerRoot&) = delete;

    // The package's reference count, which the models' AddRef and Release forward to. The last
    // Release calls OnFinalRelease.
    virtual ULONG AddRefPackage() { return ++m_ulRefCount; }
    virtual ULONG ReleasePackage();
    ULONG GetRefCount() const { return m_ulRefCount.load(); }
    // Every interface but the models' own, for the models' QueryInterface; none here.
    virtual HRESULT QueryPackageInterface(REFIID iid, void** object);

    // The line-release condition. A reader that found its line held registers as a waiter, reads
    // the counter, looks at its line once more under the package lock and, still held, leaves the
    // lock and waits for the counter to move past what it read. Every release of a line advances
    // the counter after the line is free and wakes all waiters when any is registered; both sides
    // are sequentially consistent, so no release falls between a look and a sleep.
    uint64_t BeginWaitForRelease();
    // Sleeps until the counter differs from `seen`; returns the counter then.
    uint64_t WaitForRelease(uint64_t seen);
    void EndWaitForRelease();
    void NotifyLineReleased();
    // The same for the lock-free hit road, which saves the counter's locked increment when no
    // waiter is registered: a waiter registers before it reads the counter and looks at its line,
    // and this reads the waiter count after the line is free, both sequentially consistent, so a
    // waiter that this release concerns is either seen here or finds the line free.
    void NotifyLineReleasedToWaiters();
    int GetWaiterCount() const { return m_inWaiters.load(); }
    uint64_t GetReleaseCounter() const { return m_ui64ReleaseCounter.load(); }

    bool IsLegacyPackage() const
    {
        return m_usMainId != kModelPackageMainId && m_usMainId != kExportedModelMainId;
    }
    // The design's file lock, null while the package has no free list.
    CRecursiveLock* GetFileLock() const { return m_pFreeList ? &m_pFreeList->FileLock() : nullptr; }

    CRecursiveLock m_csPackage;        // the package lock
    // The models' block tables change with it held exclusively (and the package lock held); a
    // reader finds and takes a free cached line in its shared section, without the package lock.
    CLookupLock m_lookupLock;
    ITDErrorImpl* m_pErrorRecord = nullptr;  // the package's error record (not owned)

    uint16_t m_usMainId = kModelPackageMainId;
    uint16_t m_usPackageNr = 0;
    std::vector<_ModelProperties> m_vModelProperties;
    std::vector<uint64_t> m_vui64LineInfoOffsets;    // per model; 0 = no table yet
    std::vector<uint64_t> m_vui64FirstBitmapOffsets;  // per model

    CBinFileArchiver* m_pArchiver = nullptr;     // the pattern's main file
    CBinFileArchiver* m_pTmpArchiver = nullptr;  // the temporary file
    CBinFileArchiver* m_pTagArchiver = nullptr;  // the tag file

    uint32_t m_uiDesignWidth = 0;   // pixels
    uint32_t m_uiDesignHeight = 0;  // pixels
    int32_t m_inDrop = 0;           // pixels, of repeat 1
    uint32_t m_uiShapeOffsetX = 0;
    uint32_t m_uiShapeOffsetY = 0;
    uint32_t m_uiShapeWidth = 0;   // the models' number of lines
    uint32_t m_uiShapeHeight = 0;  // the models' line length
    uint32_t m_uiCacheWidth = 64;  // lines wanted in; the cached lines out (written by the models)
    uint32_t m_uiLinesPerBlock = 0;  // written by the models

    uint32_t m_uiCreationKind = 1;   // 2 = a new package, 3 = one read from the file
    uint8_t m_boWriteDirectly = 0;   // changed lines go straight into the main file
    // Between StartProcessingPackage and EndProcessingPackage (under the file lock): only then
    // does a directly written line land inside the package's record.
    bool m_boDirectRecordOpen = false;
    uint32_t m_uiBitmapModified = 0;  // set by the pattern's change event; stops the modified call

    CGITCookie m_gitPattern;  // IPattern
    CGITCookie m_gitHeader;   // IImageModelContainerHeader

    CFreeListInTmpFile* m_pFreeList = nullptr;  // the design's, owned by the header
    // Set by a model that stored lines while an outer caller held the file lock or the package
    // lock: that caller has the pattern save its variable tags once it has left the locks.
    std::atomic<bool> m_boPatternTagsDue{false};
    uint64_t m_ui64RawBitmapPos = 0;            // start of a legacy record's body
    int16_t m_sColorInfoType = kColorInfoShifted;

protected:
    // Called when the reference count reaches 0; the package deletes itself there.
    virtual void OnFinalRelease() {}

private:
    std::atomic<ULONG> m_ulRefCount{0};
    std::mutex m_releaseMutex;
    std::condition_variable m_released;
    std::atomic<uint64_t> m_ui64ReleaseCounter{0};
    std::atomic<int> m_inWaiters{0};
};

// Holds a package's lock for a scope, so that every way out of a model method leaves it; a
// null package locks nothing.
class CModelLock {
public:
    explicit CModelLock(CModelContainerRoot* package = nullptr) { Lock(package); }
    ~CModelLock() { Unlock(); }
    CModelLock(const CModelLock&) = delete;
    CModelLock& operator=(const CModelLock&) = delete;

    void Lock(CModelContainerRoot* package)
    {
        Unlock();
        if (package) {
            package->m_csPackage.Lock();
            m_pPackage = package;
        }
    }
    void Unlock()
    {
        if (m_pPackage) {
            m_pPackage->m_csPackage.Unlock();
            m_pPackage = nullptr;
        }
    }

private:
    CModelContainerRoot* m_pPackage = nullptr;
};
