// What the output units' tests share: the output-parameter record with each unit's defaults, and
// a fixture that starts one board carrying the unit's model (and the pulse generator's own) and
// sends requests and rows on an open file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Driver/VELDDrv/tests/DriverFixture.h"

namespace velddrv_test {

// P0 to P6 and the three flags of IOCTL_SET_OUTPUT_PARAMS; `Defaults` gives the unit's P0 to P6.
template <class Defaults>
struct Params {
    uint32_t p[7];
    uint8_t inverted = 0, reinitialise = 0, waitUntilFinished = 0;
    Params()
    {
        for (int i = 0; i < 7; ++i)
            p[i] = Defaults::kP[i];
    }
    std::vector<uint8_t> Bytes() const
    {
        velddrv::_OutputParams record;
        for (int i = 0; i < 7; ++i)
            record.P[i] = p[i];
        record.inverted = inverted;
        record.reinitialise = reinitialise;
        record.waitUntilFinished = waitUntilFinished;
        std::vector<uint8_t> b(sizeof(velddrv::_OutputParams));
        velddrv::codec::Encode(record, b.data());
        return b;
    }
    static std::vector<uint8_t> Reinitialisation()
    {
        Params params;
        params.reinitialise = 1;
        return params.Bytes();
    }
};

template <class Model>
class OutputUnitTest : public DriverTest {
protected:
    void StartUnit(uint32_t unitMask, std::shared_ptr<Model> model, const std::map<std::string, uint32_t>& key,
                   uint32_t rpm = 500)
    {
        model_ = std::move(model);
        auto board = MaskBoard(unitMask | velddrv::DeviceMask_IPG);
        board.config.units = velddrv::DeviceMask_IPG;  // the IPG's own model; the unit's is the test's
        board.config.values["DrumRpm"] = rpm;
        board.config.extraUnits.push_back(model_);
        for (auto& [name, value] : key)
            board.key[name] = value;
        file_.reset();
        Start({board});
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
    }
    kernel::NTSTATUS Ioctl(uint32_t code, const std::vector<uint8_t>& in, uint32_t out,
                           std::vector<uint8_t>* answer = nullptr)
    {
        return Bed().Ioctl(*file_, code, in, out, answer);
    }
    kernel::NTSTATUS WriteBytes(const std::vector<uint8_t>& bytes, uint32_t* written = nullptr)
    {
        uint32_t count = 0;
        const auto status = Bed().Kernel().WriteFile(*file_, bytes.empty() ? nullptr : bytes.data(),
                                                     static_cast<uint32_t>(bytes.size()), &count);
        if (written)
            *written = count;
        return status;
    }
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }
    std::vector<uint32_t> EventsSince(int64_t record) { return EventIds(EventsAfter(record)); }

    std::shared_ptr<Model> model_;
    std::shared_ptr<kernel::FileObject> file_;
};

}  // namespace velddrv_test
