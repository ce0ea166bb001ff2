// The settings page of a board's properties (dialog 112, "Settings"): the device parameters the
// driver reads from the device's hardware key. They are read when the page is made (a missing
// value reads as zero), shown and edited on the page, and written back when the page is released
// after the sheet was applied: the 32-bit numbers as REG_DWORD, the flags as one-byte
// REG_BINARY, the processor software path as REG_SZ. Then every board of the class is restarted
// so that the drivers read them. Bits the page does not show are kept. GUI thread only.
#pragma once

#include <string>

#include "platform/mfc/String.h"
#include "platform/ui/PropertySheetPresenter.h"
#include "platform/win32/Registry.h"

namespace velddrv {

inline constexpr int kSettingsTemplate = 112;
inline constexpr char kSettingsTitle[] = "Settings";  // string 103

// Control ids of the page. Radio groups take consecutive ids, in the order given.
enum SettingsControl : int {
    IDC_BOARD_PZJ = 1000,  // "PZJ" (DeviceMask bit 0 set), then "LOGIO" (clear)
    IDC_BOARD_LOGIO,
    IDC_UNIT_IPG = 1010,   // the unit check boxes: "IPG", "QDX", "GVL", "YKF", "COM"
    IDC_UNIT_QDX,
    IDC_UNIT_GVL,
    IDC_UNIT_YKF,
    IDC_UNIT_COM,
    IDC_OUTPUT_RXA = 1020,  // "RXA", "TQD", "PZE", "None"
    IDC_OUTPUT_TQD,
    IDC_OUTPUT_PZE,
    IDC_OUTPUT_NONE,
    IDC_CHANNEL_OFF = 1030,  // "Off", "GVL", "Serial", "YKF"
    IDC_CHANNEL_GVL,
    IDC_CHANNEL_SERIAL,
    IDC_CHANNEL_YKF,
    IDC_CHANNEL_COM,         // the COM number
    IDC_INVERT_FIRST = 1040,   // "Invert" of the eight sensor and switch bits, bit i at + i
    IDC_DISABLE_FIRST = 1050,  // "Disable", likewise
    IDC_ENABLE_TRIMMODE = 1060,
    IDC_ENABLE_INTERRUPTS,
    IDC_ENABLE_FASTWRITE,
    IDC_ENABLE_DMA,
    IDC_ENABLE_MEMORYTEST,
    IDC_IS_PLOTTER,
    IDC_INVERT_FASTSLOW,
    IDC_SREC_FILE = 1070,
    IDC_SREC_LOAD,
};

// Sensor and switch bits in the order of their controls: axis X sensor left, switch left, sensor
// right, switch right, then axis Z in the same order.
inline constexpr DWORD SensorBit(int index) { return DWORD{1} << index; }

inline constexpr size_t kMaxSrecPathLength = 1023;

struct DeviceSettings {
    DWORD deviceMask = 0;
    DWORD invertSensorsAndSwitchesMask = 0;
    DWORD disableSensorsAndSwitchesMask = 0;
    DWORD channelControlType = 0;
    DWORD channelControlUsedCOM = 0;
    BYTE enableTrimMode = 0;
    BYTE enableInterrupt = 0;
    BYTE enableFastWrite = 0;
    BYTE enableDMA = 0;
    BYTE enableMemoryTest = 0;
    BYTE isPlotter = 0;
    BYTE invertFastSlow = 0;
    std::string niosSrecFile;
};

// Every value of the hardware key; missing ones read as zero.
DeviceSettings ReadDeviceSettings(HKEY key);
// Writes every value; false when one cannot be written.
bool WriteDeviceSettings(HKEY key, const DeviceSettings& settings);

class SettingsPage : public ui::PropertyPageLogic {
public:
    // Takes the open hardware key (closed when the page ends) and reads its values.
    explicit SettingsPage(HKEY key);
    ~SettingsPage() override;

    const DeviceSettings& Settings() const { return settings_; }
    bool Changed() const { return changed_; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
    // Takes the page's values and marks the page changed.
    BOOL OnApply(ui::PropertyPageContext& ctx) override;
    // After a change: writes every value and restarts every board of the class.
    void OnRelease(ui::PropertyPageContext* ctx) override;

private:
    HKEY key_;
    DeviceSettings settings_;
    bool changed_ = false;
    bool released_ = false;
};

}  // namespace velddrv
