// Arbitrary bytes as an ICC profile: createColorSpace, then one deviceToXYZ and one xyzToDevice.
// Every refusal must be a ZOCException; nothing may crash, leak or throw anything else.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Basic/APP/CcmCore/ICCFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ccmcore_profile_fuzz_" + std::to_string(getpid()) + ".icc"))
            .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ICCFactory& factory = ICCFactory::getInstance();
    try {
        IColorSpaceICC* space = factory.createColorSpace(path.c_str(), CIE_D65, CIE_10Degree);
        if (space) {
            unsigned char device[4] = {};
            for (size_t i = 0; i < 4 && i < size; ++i)
                device[i] = data[size - 1 - i];
            double xyz[3];
            try {
                space->deviceToXYZ(device, xyz);
                space->xyzToDevice(xyz, device);
            } catch (const ZOCException&) {
            }
            factory.destroyColorSpace(space);
        }
    } catch (const ZOCException&) {
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
