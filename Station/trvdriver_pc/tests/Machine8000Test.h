// Fixture of the 8000-series machine tests: the controller model in 8000 frames, the machine
// installed in the driver state on hardware, and answers that change from one command to the
// next (a sequence per command word, the last answer staying).
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Station/trvdriver_pc/tests/DriverTest.h"
#include "testing/ports/ControllerModel.h"

namespace trvdriver_test {

template <class Machine>
class Machine8000Test : public DriverTest {
protected:
    Machine8000Test()
    {
        auto owned = std::make_unique<Machine>();
        machine = owned.get();
        trvdriver::State().device = std::move(owned);
        machine->SetEmulation(0);
        controller.SetAfterWrite([this](WORD) { NextAnswers(); });
        sim.ClearEvents();
    }

    // The answers of one command word, one per command; the last one stays.
    void Answers(const std::string& word, std::vector<std::string> answers)
    {
        std::deque<std::string> queue(answers.begin(), answers.end());
        controller.SetAnswer(word, queue.front());
        queue.pop_front();
        sequences_[word] = std::move(queue);
    }

    // The command texts received since the last call.
    std::vector<std::string> Commands()
    {
        const auto received = controller.Received();
        std::vector<std::string> fresh(received.begin() + static_cast<long>(commandsSeen_), received.end());
        commandsSeen_ = received.size();
        return fresh;
    }

    // The messages the hardware-information window showed, with their texts.
    std::vector<std::pair<DWORD, std::string>> Shown() const
    {
        std::vector<std::pair<DWORD, std::string>> shown;
        for (const testing_support::HwViewCall& call : window.Calls())
            if (call.kind == testing_support::HwViewCall::Kind::kShow)
                shown.emplace_back(call.messageId, call.text);
        return shown;
    }

    testing_support::ControllerModel controller{sim, testing_support::ControllerModel::Frames::k8000};
    Machine* machine = nullptr;

private:
    void NextAnswers()
    {
        const auto received = controller.Received();
        for (; answered_ < received.size(); ++answered_) {
            auto at = sequences_.find(received[answered_].substr(0, 2));
            if (at != sequences_.end() && !at->second.empty()) {
                controller.SetAnswer(at->first, at->second.front());
                at->second.pop_front();
            }
        }
    }

    std::map<std::string, std::deque<std::string>> sequences_;
    size_t answered_ = 0;
    size_t commandsSeen_ = 0;
};

// The "St" answer of a status word: low byte first.
inline std::string StatusAnswer(unsigned word)
{
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF)};
}

}  // namespace trvdriver_test
