// The serial device map of the data root.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/win32/DataRoot.h"
#include "platform/win32/SerialPorts.h"

namespace {

TEST(SerialPortsTest, PortNames)
{
    // Accepted are COM1 to COM256 in any letter case. A number outside that range, a leading zero,
    // a missing number, trailing characters and a full path are all turned down.
    struct Case {
        const char* name;
        bool port;
    } cases[] = {{"COM1", true},   {"com2", true},  {"COM256", true}, {"COM0", false},  {"COM257", false},
                 {"COM02", false}, {"COM", false},  {"COMX", false},  {"COM1A", false}, {"C:\\COM1.TXT", false},
                 {"LPT1", false},  {"Com12", true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.port, win32::IsSerialPortName(c.name)) << c.name;
}

TEST(SerialPortsTest, MappedPortsOnlyExist)
{
    EXPECT_FALSE(win32::SerialDevicePath("COM2").has_value());  // no map: no defaults
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the first lookup. The lines mix CRLF with LF, and spaced with unspaced equals
    // signs.
    std::ofstream(win32::DataRoot() / "serialports") << "# test devices\n"
                                                     << "COM1 = /dev/null\r\n"
                                                     << "com2=C:\\TEMP\\COM2.OUT\n"
                                                     << "COM3=\n"
                                                     << "junk line\n";
    // The "-" stands in for a missing entry, so the check fails with a readable difference instead
    // of throwing.
    EXPECT_EQ("/dev/null", win32::SerialDevicePath("com1").value_or("-"));
    EXPECT_EQ("C:\\TEMP\\COM2.OUT", win32::SerialDevicePath("COM2").value_or("-"));
    // An entry with an empty value counts as not mapped.
    EXPECT_FALSE(win32::SerialDevicePath("COM3").has_value());
    EXPECT_FALSE(win32::SerialDevicePath("COM4").has_value());
    EXPECT_FALSE(win32::SerialDevicePath("junk line").has_value());
}

}  // namespace
