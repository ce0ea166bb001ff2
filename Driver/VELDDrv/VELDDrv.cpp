/*
 * Loads the driver and builds the device stack of each board. The exported DriverEntry makes one
 * DriverState, hangs it on the driver object and installs the AddDevice and Unload callbacks. For
 * a physical device, AddDevice numbers the board, opens its hardware key, reads DeviceMask and
 * walks kCreationOrder, making the base device and one filter per set bit. A device goes to the
 * driver object only after its constructor status has proved good; the first failure ends the
 * walk.
 */
#include "Driver/VELDDrv/VELDDrv.h"

#include <memory>

#include "Driver/VELDDrv/VELDDrvDevice.h"
#include "Driver/VELDDrv/VELDDrvDevice_COM.h"
#include "Driver/VELDDrv/VELDDrvDevice_GVL.h"
#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"
#include "Driver/VELDDrv/VELDDrvDevice_PZJ.h"
#include "Driver/VELDDrv/VELDDrvDevice_QDX.h"
#include "Driver/VELDDrv/VELDDrvDevice_RXA.h"
#include "Driver/VELDDrv/VELDDrvDevice_TQD.h"
#include "Driver/VELDDrv/VELDDrvDevice_YKF.h"
#include "Driver/VELDDrv/VELDDrvMessages.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/Kernel.h"

namespace velddrv {
namespace {

using namespace kernel;

using Factory = std::unique_ptr<Device> (*)(PhysicalDevice&, uint32_t, bool, RegistryKey&);

template <class T>
std::unique_ptr<Device> Make(PhysicalDevice& physical, uint32_t board, bool bus, RegistryKey& key)
{
    // The device object comes from the pool: the pool fault stands for an allocation failure.
    if (FaultFires(Fault::PoolAllocation))
        return nullptr;
    return std::make_unique<T>(physical, board, bus, key);
}

struct UnitRow {
    uint32_t bit;  // 0: the base device, always made
    const char* name;
    Factory make;
};

// The order in which the devices are made; each filter goes on top, so the last is the first
// to see a request.
constexpr UnitRow kCreationOrder[] = {
    {0, "VELDDrvDevice", Make<VELDDrvDevice>},
    {DeviceMask_RXA, "VELDDrvDevice_RXA", Make<VELDDrvDevice_RXA>},
    {DeviceMask_TQD, "VELDDrvDevice_TQD", Make<VELDDrvDevice_TQD>},
    {DeviceMask_GVL, "VELDDrvDevice_GVL", Make<VELDDrvDevice_GVL>},
    {DeviceMask_IPG, "VELDDrvDevice_IPG", Make<VELDDrvDevice_IPG>},
    {DeviceMask_QDX, "VELDDrvDevice_QDX", Make<VELDDrvDevice_QDX>},
    {DeviceMask_YKF, "VELDDrvDevice_YKF", Make<VELDDrvDevice_YKF>},
    {DeviceMask_PZJ, "VELDDrvDevice_PZJ", Make<VELDDrvDevice_PZJ>},
    {DeviceMask_COM, "VELDDrvDevice_COM", Make<VELDDrvDevice_COM>},
};

// The driver object of the loaded module; the devices keep the key they were made with.
struct DriverState {
    explicit DriverState(DriverObject& driver) : drv(driver) {}
    VELDDrv drv;
    // Held by pointer so that a key keeps its address when the vector grows; the devices were
    // given a reference to it.
    std::vector<std::unique_ptr<RegistryKey>> keys;
};

}  // namespace

NTSTATUS VELDDrv::DriverEntry()
{
    boardCounter_ = 0;
    if (Kernel* k = Kernel::Current())
        k->Log().RegisterMessageTable(driver_.Name(), MessageTable());
    return STATUS_SUCCESS;
}

NTSTATUS VELDDrv::AddDevice(PhysicalDevice& physical)
{
    // The number is taken before anything can fail, so a board whose setup fails still uses one
    // up.
    const uint32_t board = static_cast<uint32_t>(InterlockedIncrement(boardCounter_));
    auto* state = static_cast<DriverState*>(driver_.DriverExtension);
    auto key = std::make_unique<RegistryKey>();
    if (!NT_SUCCESS(key->OpenHardwareKey(physical, KEY_READ | KEY_SET_VALUE))) {
        VTrace("Error VELDDrv::AddDevice(): Cannot get registry params");
        return STATUS_UNSUCCESSFUL;
    }
    uint32_t mask = 0;
    key->QueryValue("DeviceMask", mask);
    uint32_t enableInterrupt = 0;
    key->QueryValue("EnableInterrupt", enableInterrupt);
    // The bus interface is used unless the PZJ bit is set. With just the RXA and PZJ bits set, the
    // walk below makes the base device, then RXA, then PZJ, and all three are given false here.
    const bool busInterface = (mask & DeviceMask_PZJ) == 0;
    // Taken before the move below, which leaves key empty while the object itself stays where it
    // is.
    RegistryKey& keyRef = *key;
    state->keys.push_back(std::move(key));
    NTSTATUS status = STATUS_SUCCESS;
    for (const UnitRow& row : kCreationOrder) {
        if (row.bit != 0 && (mask & row.bit) == 0)
            continue;
        std::unique_ptr<Device> device = row.make(physical, board, busInterface, keyRef);
        if (!device) {
            VTrace(std::string("Error VELDDrv::AddDevice(): Cannot create ") + row.name);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        // A constructor cannot return a status, so each device records its own and it is read
        // here.
        status = device->ConstructorStatus();
        if (!NT_SUCCESS(status)) {
            VTraceStatus(std::string("Error VELDDrv::AddDevice(): Cannot construct ") + row.name, status);
            return status;  // the device is deleted here; those made before stay
        }
        device->ClearInitializing();
        driver_.Adopt(std::move(device));
    }
    return status;
}

}  // namespace velddrv

extern "C" __attribute__((visibility("default"))) kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver,
                                                                              const char* /*registryPath*/)
{
    using namespace velddrv;
    // The callbacks hold this raw pointer, so the state must live until Unload deletes it; no
    // callback may run after that.
    auto* state = new DriverState(*driver);
    driver->DriverExtension = state;
    driver->AddDevice = [state](kernel::DriverObject&, kernel::PhysicalDevice& physical) {
        return state->drv.AddDevice(physical);
    };
    driver->Unload = [state] { delete state; };
    return state->drv.DriverEntry();
}
