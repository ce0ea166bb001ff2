// Walks every row of the export table: without a machine object each driver function that
// calls the machine's operation answers its zero value after one log line; with the recording
// machine each of them, and each facade forward, hands its arguments to the operation
// unchanged and returns the operation's result unchanged.
#include "Station/TrvDevice/tests/FacadeTest.h"

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <type_traits>

#include "TrvExportList.h"

namespace trvdev32_test {
namespace {

using export_table::ExportRow;
using testing_support::FormatArgument;

// Distinct argument values by index, their texts as the recording machine writes them, and
// what a call returned.
class Arguments {
public:
    Arguments()
    {
        for (auto& buffer : buffers_)
            buffer.fill(0.0);
    }

    template <class T>
    T At(int index)
    {
        T value = Make<T>(index);
        texts_[static_cast<size_t>(index)] = FormatArgument(value);
        used_ = std::max(used_, index + 1);
        return value;
    }

    template <class R>
    std::string Done(R result)
    {
        return FormatArgument(result);
    }
    std::string Done() { return "void"; }

    std::string Texts() const
    {
        std::string text;
        for (int i = 0; i < used_; ++i)
            text += (i == 0 ? "" : ", ") + texts_[static_cast<size_t>(i)];
        return text;
    }

private:
    template <class T>
    T Make(int index)
    {
        if constexpr (std::is_pointer_v<T>) {
            // Room for the largest record list a function writes (the command table).
            return reinterpret_cast<T>(buffers_[static_cast<size_t>(index)].data());
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(0.1 + index);
        } else if constexpr (std::is_same_v<T, RXAEngraveParams>) {
            return RXAEngraveParams{1, 2, 3, 4, 5, 6, 0.7, 0.8, 9, 10, 11};
        } else if constexpr (std::is_same_v<T, TQDBlockParams>) {
            return TQDBlockParams{1, nullptr, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        } else {
            return static_cast<T>(100 + 3 * index);
        }
    }

    std::array<std::array<double, 2048>, 8> buffers_;
    std::array<std::string, 8> texts_;
    int used_ = 0;
};

std::string Zero(const char* zero) { return FormatArgument(zero); }
template <class R>
std::string Zero(R zero)
{
    return FormatArgument(zero);
}

// Without a machine object: the generated calls answer their zero value after one line.
struct GuardWalk {
    int walked = 0;

    template <class R, class Library, class Facade>
    void operator()(const ExportRow& row, R zero, Library library, Facade)
    {
        if (row.object == nullptr)
            return;
        Arguments arguments;
        const size_t before = LogLines().size();
        EXPECT_EQ(Zero(zero), library(arguments)) << row.name;
        Check(row, before);
    }
    template <class Library, class Facade>
    void Void(const ExportRow& row, Library library, Facade)
    {
        if (row.object == nullptr)
            return;
        Arguments arguments;
        const size_t before = LogLines().size();
        library(arguments);
        Check(row, before);
    }
    void Check(const ExportRow& row, size_t before)
    {
        const auto lines = LogLines();
        ASSERT_EQ(before + 1, lines.size()) << row.name;
        EXPECT_EQ(std::string("TRVDRIVER_") + row.name + " device pointer is zero ", lines.back());
        ++walked;
    }
};

// The machine's operations that are not virtual: their result is the machine's own, and no
// call is recorded.
const std::set<std::string> kUnrecorded = {"GetSpindleAscent", "GetSMSpeedFaktor"};

// With the recording machine: every generated call and every facade forward of one reaches
// the operation with the same arguments and returns its result.
struct ForwardWalk {
    RecordingMachine& machine;
    testing_support::HwViewRecorder& window;
    int walked = 0;

    template <class R, class Library, class Facade>
    void operator()(const ExportRow& row, R, Library library, Facade facade)
    {
        if (row.object == nullptr)
            return;
        std::string expected;
        if constexpr (std::is_same_v<R, double>)
            expected = FormatArgument(0.375);
        else if constexpr (std::is_same_v<R, TQDCardInfo>)
            expected = FormatArgument(TQDCardInfo{3, 4, 5});
        else if constexpr (std::is_pointer_v<R>)
            return;
        else
            expected = FormatArgument(static_cast<R>(7));
        if (kUnrecorded.count(row.name) != 0)
            expected = FormatArgument(std::string(row.name) == "GetSpindleAscent" ? machine.GetSpindleAscent()
                                                                                  : machine.GetSMSpeedFaktor());
        Walk(row, expected, library);
        if constexpr (!std::is_same_v<Facade, std::nullptr_t>)
            Walk(row, expected, facade);
    }
    template <class Library, class Facade>
    void Void(const ExportRow& row, Library library, Facade facade)
    {
        if (row.object == nullptr)
            return;
        Walk(row, "void", library);
        if constexpr (!std::is_same_v<Facade, std::nullptr_t>)
            Walk(row, "void", facade);
    }
    template <class Call>
    void Walk(const ExportRow& row, const std::string& expected, Call call)
    {
        machine.ClearCalls();
        // A step after the operation closes the window; it is open before.
        trvdriver::ShowHardwareInfo(3010);
        const size_t windowCalls = window.Calls().size();
        Arguments arguments;
        EXPECT_EQ(expected, call(arguments)) << row.name;
        if (kUnrecorded.count(row.name) == 0) {
            ASSERT_EQ(1u, machine.Calls().size()) << row.name;
            EXPECT_EQ(row.operation, machine.Calls()[0].operation) << row.name;
            EXPECT_EQ(arguments.Texts(), machine.Calls()[0].arguments) << row.name;
        }
        bool closed = false;
        for (size_t i = windowCalls; i < window.Calls().size(); ++i)
            closed = closed || window.Calls()[i].kind == testing_support::HwViewCall::Kind::kClose;
        EXPECT_EQ(row.stepAfter, closed) << row.name;
        trvdriver::CloseHardwareInfo();
        ++walked;
    }
};

class ForwardsTest : public FacadeTest {};

TEST_F(ForwardsTest, WithoutAMachineEachCallAnswersItsZeroAfterOneLine)
{
    GuardWalk walk;
    export_table::WalkExports(walk);
    EXPECT_GT(walk.walked, 0);
}

TEST_F(ForwardsTest, EveryForwardHandsItsArgumentsOnAndItsResultBack)
{
    RecordingMachine& machine = InstallRecordingMachine({2, 2, 38});
    machine.ScriptDefault(7);
    machine.ScriptDefaultDouble(0.375);
    machine.ScriptCardInfo({3, 4, 5});
    machine.SetSpindleAscent(0.0125, 0.025, 0.0);
    ForwardWalk walk{machine, window};
    export_table::WalkExports(walk);
    EXPECT_GT(walk.walked, 0);
}

// The driver's own functions that the facade forwards answer the same through both.
struct OwnWalk {
    template <class R, class Library, class Facade>
    void operator()(const ExportRow& row, R, Library library, Facade facade)
    {
        if constexpr (!std::is_same_v<Facade, std::nullptr_t>) {
            if (row.object != nullptr)
                return;
            Arguments viaDriver;
            Arguments viaFacade;
            EXPECT_EQ(library(viaDriver), facade(viaFacade)) << row.name;
        }
    }
    template <class Library, class Facade>
    void Void(const ExportRow&, Library, Facade)
    {
    }
};

TEST_F(ForwardsTest, TheDriversOwnFunctionsAnswerTheSameThroughTheFacade)
{
    OwnWalk walk;
    export_table::WalkExports(walk);
}

TEST_F(ForwardsTest, TheGuardsOfTheOwnFunctions)
{
    EXPECT_EQ(1, TRVDRIVER_SmMove(0, 1, 0));
    int steps = 5;
    EXPECT_EQ(1, TRVDRIVER_GoToSensor(0, 0, &steps));
    EXPECT_EQ(5, steps);
    double temperature = 9.0;
    EXPECT_EQ(0, TRVDRIVER_GetCoolingWaterTemperature(&temperature));
    EXPECT_EQ(9.0, temperature);
    EXPECT_EQ(1, TRVDRIVER_CheckKeyboard());
    EXPECT_EQ(0, TRVDRIVER_GetPossibleSpeedRPM(0));
    EXPECT_EQ(321, TRVDRIVER_GetPossibleSpeedRPM(321));
    EXPECT_EQ(0, TRVDRIVER_SetFixrolScreenPressureOn(1));
    EXPECT_EQ(1u, CountLines("TRVDRIVER_SetFixrolScreenPressureOn but device pointer is zero "));
    EXPECT_EQ(0, TRVDRIVER_GoHome());
    EXPECT_EQ(1, TRVDRIVER_SetStatusLamp(1, 1));
    EXPECT_EQ(1, TRVDRIVER_CheckSystemStatus(1, 1));
    char text[8] = "xx";
    EXPECT_EQ(0, TRVDRIVER_GetDisplayString(0, text, sizeof text));
    EXPECT_STREQ("xx", text);
    EXPECT_STREQ("", TRVDRIVER_pMakeConstlenString(5, '0', "12"));
    EXPECT_EQ(0, TRVDRIVER_SetGegenlagerOben(1));
    EXPECT_EQ(0, TRVDRIVER_SetDisplayFokus(85));
}

}  // namespace
}  // namespace trvdev32_test
