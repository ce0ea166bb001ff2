// CVELDDriver: one board of the driver, opened through the VELDDRV_* functions, with an emulation
// mode in which no hardware is touched. Level 0 is the real board; level 1 answers every request
// at once; level 2 also waits about as long as the hardware would (through the platform clock).
// The members that wait at level 2 fail at any higher level; the others take every non-zero level
// for emulation. Get requests in emulation leave their outputs as they were. Exported from
// VELDDrvCoInstaller. One object is used from one thread at a time.
#pragma once

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/win32/WinTypes.h"

class CVELDDriver {
public:
    CVELDDriver();
    explicit CVELDDriver(velddrv::_EEmulationLevel level);
    virtual ~CVELDDriver();
    CVELDDriver(const CVELDDriver&) = delete;
    CVELDDriver& operator=(const CVELDDriver&) = delete;

    // Any non-zero level closes an open handle; from a non-zero level back to 0 the stored card is
    // opened again. False when that close or open fails.
    bool SetEmulation(velddrv::_EEmulationLevel level);
    velddrv::_EEmulationLevel GetEmulation() const { return m_emulation; }
    // In emulation, or a handle is open.
    bool IsOpen() const;

    static bool InstallDriver(HWND window, LPCSTR path, velddrv::_EDeviceTypeID deviceType, int* result);
    static DWORD GetNumberOfCards();
    static bool Restart(DWORD card);

    // Keeps an open handle of the same card; closes one of another card first.
    bool Open(DWORD card);
    // Closes, then restarts the stored card (true at once in emulation).
    bool Restart();
    // True also when nothing was open.
    bool Close();

    bool Reset();
    bool SetHeartBeat(velddrv::_EHeartBeatID id);
    bool SetOutputParams(const velddrv::_OutputParams* params);
    bool Write(const WORD* words, DWORD byteCount);
    bool SetAxisXParams(const velddrv::_AxisParams* params, DWORD* position);
    bool SetAxisZParams(const velddrv::_AxisParams* params, DWORD* position);
    bool GetAxisXStatus(velddrv::_AxisStatus* status);
    bool GetAxisZStatus(velddrv::_AxisStatus* status);
    bool SetPulseExplicit(bool pulse);
    // False above 1000, also in emulation.
    bool SetAnalogOutput(velddrv::_EAnalogOutputID id, DWORD value);
    bool SetDigitalOutput(velddrv::_EDigitalOutputID id, bool state);
    // False when the IPG pulses are 0.
    bool SetIPGAndEncoderPulses(const velddrv::_IPGAndEncoderPulses* pulses);
    bool GetIPGAndEncoderPulses(velddrv::_IPGAndEncoderPulses* pulses);
    bool GetSyncImpulse(BYTE* impulse);
    bool SetSimmerParams(const velddrv::_SimmerParams* params);
    bool SetError(bool flag);
    bool SetOperatingHours(DWORD hours);
    bool GetOperatingHours(DWORD* hours);
    bool SetHardwareInfo(const velddrv::_HardwareInfo* info);
    bool GetHardwareInfo(velddrv::_HardwareInfo* info);
    bool GetHardwareStatus(velddrv::_HardwareStatus* status);
    bool GetAnalogInput(velddrv::_EAnalogInputID id, DWORD* value);
    bool GetDigitalInput(const velddrv::_EDigitalInputID* ids, BOOL* states, DWORD count);
    bool GetOutputStatus(velddrv::_OutputStatus* status);
    bool SetOKSParams(const velddrv::_OKSParams* params, DWORD count);
    bool SetChannelParams(const velddrv::_ChannelParams* params, DWORD count);
    bool GetChannelStatus(velddrv::_ChannelStatus* status, DWORD count);
    bool SetShutterOpen(bool open);
    bool SetCoverLock(bool lock);
    bool GetFixingSystemID(velddrv::_EFixingSystemID* id);

    // Percent values go to the board in tenths; false above 100, below 0 or not finite.
    bool SetBlowupValue(double percent);
    bool SetSuctionValue(double percent);
    bool GetSuctionValue(double* percent);
    // A default axis record with the speed field at percent × 10, for the drum axis.
    bool SetDrumSpeedPercent(double percent);
    // The drum's revolutions per minute.
    bool GetDrumSpeed(double* speed);

protected:
    // Port access and command texts; the port must be non-zero.
    bool ReadPort(WORD port, WORD* value);
    bool WritePort(WORD port, WORD value);
    bool WritePortBuffer(WORD port, const WORD* words, DWORD count);
    bool TransmitCommand(const char* text, DWORD length);
    bool ReceiveCommand(const char* text, DWORD length, char* answer, DWORD answerSize, DWORD* answerLength);

private:
    bool Emulating() const { return m_emulation != 0; }
    // The members that wait at level 2: true when the request is answered in emulation (after
    // the wait), with `result` false above level 2.
    bool EmulateWithWait(DWORD milliseconds, bool& result) const;
    bool SendTenths(DWORD code, double percent);

    velddrv::_EEmulationLevel m_emulation;
    HANDLE m_device;
    DWORD m_card;
};
