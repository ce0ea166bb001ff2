// NT status values the framework and the driver use, and the request function codes. Values are
// the documented ones; a status is a 32-bit signed value whose top two bits give the severity.
#pragma once

#include <cstdint>

namespace kernel {

using NTSTATUS = int32_t;

constexpr NTSTATUS Status(uint32_t value) { return static_cast<NTSTATUS>(value); }

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = Status(0xC0000001);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = Status(0xC000000D);
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = Status(0xC000000E);
inline constexpr NTSTATUS STATUS_NO_MEMORY = Status(0xC0000017);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = Status(0xC0000034);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = Status(0xC000009A);
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = Status(0xC00000B5);
inline constexpr NTSTATUS STATUS_POSSIBLE_DEADLOCK = Status(0xC0000194);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = Status(0xC00000A3);

constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

// Major function codes of a request.
inline constexpr uint8_t IRP_MJ_CREATE = 0x00;
inline constexpr uint8_t IRP_MJ_CLOSE = 0x02;
inline constexpr uint8_t IRP_MJ_READ = 0x03;
inline constexpr uint8_t IRP_MJ_WRITE = 0x04;
inline constexpr uint8_t IRP_MJ_DEVICE_CONTROL = 0x0E;
inline constexpr uint8_t IRP_MJ_INTERNAL_DEVICE_CONTROL = 0x0F;
inline constexpr uint8_t IRP_MJ_CLEANUP = 0x12;
inline constexpr uint8_t IRP_MJ_POWER = 0x16;
inline constexpr uint8_t IRP_MJ_SYSTEM_CONTROL = 0x17;
inline constexpr uint8_t IRP_MJ_PNP = 0x1B;

// Minor function codes of a PnP request.
inline constexpr uint8_t IRP_MN_START_DEVICE = 0x00;
inline constexpr uint8_t IRP_MN_REMOVE_DEVICE = 0x02;
inline constexpr uint8_t IRP_MN_STOP_DEVICE = 0x04;

}  // namespace kernel
