// FakeLayerFile: the layer-file reader of the design file tests. Installed as TRVOmbraWrp's
// provider for its lifetime, it hands out layer-file objects that all work on its script: a
// record per screen (and, when given, per parameter kind), the screen names and count, the rows
// of each screen (an empty row is delivered with length 0), a result per operation, and a log
// of every call. Rows are copied into the caller's destination (at most the record's pixels per
// row) or, with `deliverOwnRows`, handed out as pointers to the script's own bytes.
// WriteHeader stores the record into the screen's script. Test code only; one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ombrawrp/LayerFile.h"

namespace testing_support {

class FakeLayerFile : public ombrawrp::LayerFileProvider {
public:
    static constexpr size_t kRecordBytes = 2022;

    enum class Op {
        kOpen,
        kClose,
        kReadHeader,
        kWriteHeader,
        kRowLength,
        kReadRow,
        kScreenCount,
        kScreenName,
        kRelease,
        kSetKind,
        kCurrentScreen,
        kSelectScreen
    };
    struct Call {
        Op op;
        int screen = 0;
        DWORD row = 0;
        int kind = -1;  // SetParameterKind's kind; ReadHeader and WriteHeader: the screen's kind then
    };
    struct Screen {
        std::string name;
        std::vector<uint8_t> record = std::vector<uint8_t>(kRecordBytes, 0);
        std::map<int, std::vector<uint8_t>> recordByKind;  // read instead of `record` for that kind
        std::vector<std::vector<uint8_t>> rows;
        int kind = 1;
    };

    FakeLayerFile();
    ~FakeLayerFile() override;
    FakeLayerFile(const FakeLayerFile&) = delete;
    FakeLayerFile& operator=(const FakeLayerFile&) = delete;

    ILayerFile* CreateLayerFile() override;

    // Every operation's result (1 unless set); kScreenCount answers the number of screens
    // unless set.
    void SetResult(Op op, int result) { m_results[op] = result; }
    int Result(Op op) const;
    size_t Count(Op op) const;

    std::vector<Screen> screens = std::vector<Screen>(1);
    int currentScreen = 1;
    bool deliverOwnRows = false;
    std::vector<Call> calls;
    std::string openedName;

    Screen* ScreenAt(int screen);

private:
    ombrawrp::LayerFileProvider* m_previous = nullptr;
    std::map<Op, int> m_results;
};

// An input of the layer fuzz target: the record (2022 bytes), the screen count, whether rows
// are handed out as the reader's own, and the row lengths (16 bits each, least significant
// byte first).
std::vector<uint8_t> LayerFuzzInput(const std::vector<uint8_t>& record, uint8_t screens, bool ownRows,
                                    const std::vector<uint16_t>& rowLengths);

}  // namespace testing_support
