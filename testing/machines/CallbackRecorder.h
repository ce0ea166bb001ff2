// CallbackRecorder: the application callback of the job engine tests (the TRVDEVIC_CALLBACK an
// engine's job record carries), recording every message in order. The callback carries no
// pointer of its own, so the recorder made last is the one that records, until it ends;
// `onMessage` runs inside the callback, after the message is recorded.
// Threads: the callback runs on the engine's thread while a test waits in the engine's call.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace testing_support {

struct CallbackMessage {
    WORD type;
    double value;
    LONG context;
    bool operator==(const CallbackMessage&) const = default;
};

inline void PrintTo(const CallbackMessage& message, std::ostream* out)
{
    *out << "{" << message.type << ", " << message.value << ", " << message.context << "}";
}

class CallbackRecorder {
public:
    CallbackRecorder() { current_ = this; }
    ~CallbackRecorder()
    {
        if (current_ == this)
            current_ = nullptr;
    }
    CallbackRecorder(const CallbackRecorder&) = delete;
    CallbackRecorder& operator=(const CallbackRecorder&) = delete;

    // The callback to put in a job record: records and answers 1, or 0 with no recorder.
    static int Callback(WORD type, double value, LONG context)
    {
        if (current_ == nullptr)
            return 0;
        current_->messages.push_back({type, value, context});
        if (current_->onMessage)
            current_->onMessage(current_->messages.back());
        return 1;
    }

    // The values of the messages of one type, in order.
    std::vector<double> ValuesOf(WORD type) const
    {
        std::vector<double> values;
        for (const CallbackMessage& message : messages)
            if (message.type == type)
                values.push_back(message.value);
        return values;
    }

    std::vector<CallbackMessage> messages;
    std::function<void(const CallbackMessage&)> onMessage;

private:
    static inline CallbackRecorder* current_ = nullptr;
};

}  // namespace testing_support
