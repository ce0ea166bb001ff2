// The undo/redo command list (IPatternCmds): the commands carried out on the pattern, oldest at
// the front, split by the last-done index into done entries (0 .. last done) and undone entries
// (after it), and the id of the command that locks the pattern. The undo data of the commands
// belongs to the host's plug-in manager, which is asked before an entry leaves the list; without
// a module manager, or when it hands out no plug-in manager, nobody keeps undo data and every
// entry may go.
#include <cstring>
#include <new>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Includes/HostItf.h"
#include "Includes/OmbraGlobals.h"

#define CMDS_BODY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

constexpr UINT kNoCmd = 0xFFFFFFFFu;     // no entry done; not locked
constexpr size_t kMaxCmdEntries = 100;  // the oldest entry goes beyond this
constexpr int kCmdLogLevel = 0x1000;

constexpr int kErrLockedByOther = 4552;  // undo, redo or removal while another command locks
constexpr int kErrNoDoneEntry = 4553;
constexpr int kErrNoUndoneEntry = 4554;

// What the list's event tells about the change.
enum : UINT {
    kListCleared = 0,
    kEntryAdded = 1,
    kLastRemoved = 2,
    kStepUndone = 3,
    kStepRedone = 4,
    kOldestDropped = 5,
};

[[noreturn]] void RaiseCmdError(int error, int line)
{
    throw new COmbraException(error, CPattern::kSource, line);
}

// Undo, redo and removal are refused while a command other than `cmdID` locks the pattern;
// removals pass kNoCmd, so any lock refuses them.
void CheckNotLockedByOther(int32_t lockingCmd, UINT cmdID)
{
    if (static_cast<UINT>(lockingCmd) != kNoCmd && (cmdID == kNoCmd || static_cast<UINT>(lockingCmd) != cmdID))
        RaiseCmdError(kErrLockedByOther, __LINE__);
}

// Tells the observers what changed in the list; the result of the notification.
HRESULT InformListChanged(IObserving* observed, UINT what)
{
    return observed->InformObservers(ObserverEvent_UndoRedoListChanged, &what, sizeof what);
}

// The host's plug-in manager for the length of one operation, fetched when the first entry is to
// leave the list (an operation that lets none go asks nobody).
class CPlugInMgrLink {
public:
    // Asks whether the command's entry may leave the list: false for S_FALSE, true for any other
    // success and when there is no manager; a failure, of the fetch too, raises.
    bool MayDiscard(UINT cmdID)
    {
        if (!m_bFetched) {
            CComPtr<IModuleMgr> moduleMgr;
            DllGetModuleMgr(&moduleMgr);
            if (moduleMgr)
                ThrowIfFailed(moduleMgr->GetPlugInMgr(&m_pPlugInMgr), moduleMgr);
            m_bFetched = true;
        }
        if (!m_pPlugInMgr)
            return true;
        HRESULT hr = m_pPlugInMgr->DiscardCmd(cmdID);
        ThrowIfFailed(hr, m_pPlugInMgr);
        return hr != S_FALSE;
    }

private:
    CComPtr<IPlugInMgr> m_pPlugInMgr;
    bool m_bFetched = false;
};

// A new BSTR of the name's length for the caller: an empty one for a null name.
BSTR CopyCmdName(BSTR name)
{
    BSTR copy = SysAllocStringLen(name, SysStringLen(name));
    if (!copy)
        RaiseCmdError(OMBRA_E_OUTOFMEMORY, __LINE__);
    return copy;
}

UINT DoneCmdCount(const std::deque<CCmdEntry>& entries, UINT lastDone)
{
    return lastDone == kNoCmd || entries.empty() ? 0 : lastDone + 1;
}

// Removes the undone entries from the newest on, each after the plug-in manager let it go. The
// walk stops at the first refusal: the entry refused keeps its undo data, and so do the older
// undone ones, so they all stay.
void DiscardUndoneEntries(std::deque<CCmdEntry>& entries, UINT lastDone, CPlugInMgrLink& plugIns)
{
    while (entries.size() > DoneCmdCount(entries, lastDone)) {
        if (!plugIns.MayDiscard(entries.back().uiCmdID))
            break;
        entries.pop_back();
    }
}

}  // namespace

// ---- The entry ------------------------------------------------------------------------------

CCmdEntry::CCmdEntry(UINT id, const OLECHAR* name) : uiCmdID(id)
{
    BSTR made = SysAllocString(name);
    if (!made && name)
        RaiseCmdError(OMBRA_E_EXCEPTION, __LINE__);
    bstrName.Attach(made);
}

CCmdEntry::CCmdEntry(const CCmdEntry& other) : uiCmdID(other.uiCmdID)
{
    bstrName.Attach(CopyCmdName(other.bstrName));
}

CCmdEntry& CCmdEntry::operator=(const CCmdEntry& other)
{
    if (this != &other) {
        bstrName.Attach(CopyCmdName(other.bstrName));
        uiCmdID = other.uiCmdID;
    }
    return *this;
}

// ---- Changing the list ----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::AddCmdEntry(BSTR u_bstrName, UINT u_uiCmdID)
{
    return CMDS_BODY({
        UINT lastDone = static_cast<UINT>(m_inLastDone);
        if (m_cmdEntries.size() > DoneCmdCount(m_cmdEntries, lastDone)) {
            CPlugInMgrLink plugIns;
            DiscardUndoneEntries(m_cmdEntries, lastDone, plugIns);
        }
        if (m_cmdEntries.empty())
            m_inLastDone = -1;
        m_cmdEntries.emplace_back(u_uiCmdID, u_bstrName);
        m_inLastDone = static_cast<int32_t>(m_cmdEntries.size() - 1);
        if (m_cmdEntries.size() > kMaxCmdEntries) {
            CPlugInMgrLink plugIns;
            if (plugIns.MayDiscard(m_cmdEntries.front().uiCmdID)) {
                m_cmdEntries.pop_front();
                --m_inLastDone;
            }
        }
        return InformListChanged(this, kEntryAdded);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetLastDoneToUndone(UINT u_uiCmdID)
{
    return CMDS_BODY({
        CheckNotLockedByOther(m_inLockingCmd, u_uiCmdID);
        if (DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone)) == 0)
            RaiseCmdError(kErrNoDoneEntry, __LINE__);
        --m_inLastDone;
        return InformListChanged(this, kStepUndone);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetLastUndoneToDone(UINT u_uiCmdID)
{
    return CMDS_BODY({
        CheckNotLockedByOther(m_inLockingCmd, u_uiCmdID);
        if (static_cast<UINT>(m_inLastDone) + 1 >= m_cmdEntries.size())
            RaiseCmdError(kErrNoUndoneEntry, __LINE__);
        ++m_inLastDone;
        return InformListChanged(this, kStepRedone);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveLastDone()
{
    return CMDS_BODY({
        CheckNotLockedByOther(m_inLockingCmd, kNoCmd);
        if (DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone)) == 0)
            RaiseCmdError(kErrNoDoneEntry, __LINE__);
        // The newest done entry goes, not the list's last one: with undone entries behind it the
        // last one is an undone entry, and removing that would turn the done entry into an undone
        // one whose command never ran back.
        m_cmdEntries.erase(m_cmdEntries.begin() + m_inLastDone);
        --m_inLastDone;
        return InformListChanged(this, kLastRemoved);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveOldestDone()
{
    return CMDS_BODY({
        CheckNotLockedByOther(m_inLockingCmd, kNoCmd);
        if (m_cmdEntries.empty())
            return S_FALSE;
        CPlugInMgrLink plugIns;
        UINT lastDone = static_cast<UINT>(m_inLastDone);
        if (m_cmdEntries.size() > DoneCmdCount(m_cmdEntries, lastDone)) {
            DiscardUndoneEntries(m_cmdEntries, lastDone, plugIns);
            if (m_cmdEntries.empty())
                m_inLastDone = -1;
        } else {
            if (!plugIns.MayDiscard(m_cmdEntries.front().uiCmdID))
                return S_FALSE;
            m_cmdEntries.pop_front();
            --m_inLastDone;
        }
        return InformListChanged(this, kOldestDropped);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::ResetCmdEntries()
{
    return CMDS_BODY({ ClearCmdEntries(false); });
}

void CPattern::ClearCmdEntries(bool quiet)
{
    if (static_cast<UINT>(m_inLockingCmd) != kNoCmd && !quiet)
        DllLogMsg(kCmdLogLevel, __FILE__, __LINE__,
                  "Error: Rest of Undo/Redo list although Pattern is locked by a plugin command !");
    CPlugInMgrLink plugIns;
    size_t told = 0;
    try {
        for (; told < m_cmdEntries.size(); ++told)
            plugIns.MayDiscard(m_cmdEntries[told].uiCmdID);
    } catch (...) {
        // The entries before the failing one have lost their undo data: they leave the list, so
        // that no undo is offered for them; the failing one and those after it stay.
        if (told > 0) {
            m_cmdEntries.erase(m_cmdEntries.begin(), m_cmdEntries.begin() + static_cast<std::ptrdiff_t>(told));
            const UINT lastDone = static_cast<UINT>(m_inLastDone);
            m_inLastDone = lastDone == kNoCmd || lastDone < told ? -1 : static_cast<int32_t>(lastDone - told);
            InformListChanged(this, kOldestDropped);
        }
        throw;
    }
    m_cmdEntries.clear();
    m_inLastDone = -1;
    UINT what = kListCleared;
    Inform(ObserverEvent_UndoRedoListChanged, &what, sizeof what);
}

// ---- The lock -------------------------------------------------------------------------------

namespace {

// The lock event's record: byte 0 locked, bytes 4..7 the locking command (little-endian).
struct CmdLockRecord {
    uint8_t bytes[8] = {};
    explicit CmdLockRecord(UINT cmdID)
    {
        bytes[0] = cmdID != kNoCmd ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<uint8_t>(cmdID >> (8 * i));
    }
};

}  // namespace

HRESULT STDMETHODCALLTYPE CPattern::LockByCmd(UINT u_uiCmdID)
{
    m_inLockingCmd = static_cast<int32_t>(u_uiCmdID);
    CmdLockRecord change(u_uiCmdID);
    return InformObservers(ObserverEvent_PatternLockChanged, change.bytes, sizeof change.bytes);
}

HRESULT STDMETHODCALLTYPE CPattern::TerminateLocking(UINT u_uiCmdID)
{
    if (static_cast<UINT>(m_inLockingCmd) == kNoCmd)
        return S_OK;
    if (static_cast<UINT>(m_inLockingCmd) != u_uiCmdID)
        DllLogMsg(kCmdLogLevel, __FILE__, __LINE__,
                  "Error: Pattern is unlocked by a plugin command which did not locked it !");
    m_inLockingCmd = -1;
    CmdLockRecord change(kNoCmd);
    return InformObservers(ObserverEvent_PatternLockChanged, change.bytes, sizeof change.bytes);
}

HRESULT STDMETHODCALLTYPE CPattern::IsLockedByCmd(char* u_pboLocked)
{
    return CMDS_BODY({
        if (!u_pboLocked)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        *u_pboLocked = static_cast<UINT>(m_inLockingCmd) != kNoCmd ? 1 : 0;
    });
}

// ---- Queries --------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfDoneEntries(UINT* u_uiNrOfEntries)
{
    return CMDS_BODY({
        if (!u_uiNrOfEntries)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        *u_uiNrOfEntries = DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfUnDoneEntries(UINT* u_uiNrOfEntries)
{
    return CMDS_BODY({
        if (!u_uiNrOfEntries)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        *u_uiNrOfEntries =
            static_cast<UINT>(m_cmdEntries.size()) - DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetNameOfDoneEntry(UINT u_uiIndex, BSTR* u_bstrName)
{
    return CMDS_BODY({
        if (!u_bstrName)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        *u_bstrName = nullptr;
        const UINT lastDone = static_cast<UINT>(m_inLastDone);
        if (DoneCmdCount(m_cmdEntries, lastDone) == 0 || u_uiIndex > lastDone)
            return;
        *u_bstrName = CopyCmdName(m_cmdEntries[lastDone - u_uiIndex].bstrName);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetNameOfUnDoneEntry(UINT u_uiIndex, BSTR* u_bstrName)
{
    return CMDS_BODY({
        if (!u_bstrName)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        *u_bstrName = nullptr;
        UINT undone = 0;
        HRESULT hr = GetNrOfUnDoneEntries(&undone);
        if (FAILED(hr))
            return hr;
        if (u_uiIndex >= undone)
            return S_OK;
        const size_t position = DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone)) + u_uiIndex;
        *u_bstrName = CopyCmdName(m_cmdEntries[position].bstrName);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetLastDoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID)
{
    return CMDS_BODY({
        if (!u_puiCmdID)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        const UINT lastDone = static_cast<UINT>(m_inLastDone);
        if (DoneCmdCount(m_cmdEntries, lastDone) == 0 || u_uiBeforeLast > lastDone)
            *u_puiCmdID = kNoCmd;
        else
            *u_puiCmdID = m_cmdEntries[lastDone - u_uiBeforeLast].uiCmdID;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetLastUndoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID)
{
    return CMDS_BODY({
        if (!u_puiCmdID)
            RaiseCmdError(OMBRA_E_NULLPOINTER, __LINE__);
        // Counted past the done entries (the argument itself when none is done), in 64 bits so
        // that a large argument cannot wrap back into the done half.
        const uint64_t position = uint64_t{DoneCmdCount(m_cmdEntries, static_cast<UINT>(m_inLastDone))} + u_uiBeforeLast;
        *u_puiCmdID = position < m_cmdEntries.size() ? m_cmdEntries[position].uiCmdID : kNoCmd;
    });
}
