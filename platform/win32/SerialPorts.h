// The serial device map: which device a serial port name ("COM1" .. "COM256") opens here. The
// map is the text file $TARVO_HOME/serialports, one "COMn=<path>" a line (blanks around the
// parts ignored, '#' or ';' starts a comment line, port names case-insensitive); the path is a
// Windows path or a host path as Path.h converts them ("COM2=/dev/ttyS1", or a plain file for a
// test: "COM2=C:\TEMP\COM2.OUT"). There are no default entries: a port without an entry does not
// exist. The file is read on every call, so a change is seen at once. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// True for "COMn" with n from 1 to 256 (any case, no leading zeros), as a device name.
bool IsSerialPortName(std::string_view name);

// The device path mapped for the port, or nullopt when the port has no entry.
std::optional<std::string> SerialDevicePath(std::string_view portName);

}  // namespace win32
