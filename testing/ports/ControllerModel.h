// ControllerModel: the machine controller's side of the I/O board link on port 0xC300, for
// tests on the port simulator. It takes the PC's bytes in the PC's handshake (strobe low: the
// byte is taken and ready drops; strobe released: ready again), assembles frames, answers a
// whole command frame with bit 10 (frame OK) and, when its table holds an answer for the
// command word (the first two characters), sends the answer frame in its own handshake
// (strobe low with the byte; the PC's acknowledge releases the strobe; the acknowledge's end
// brings the next byte). The machine inputs (bits 11 to 13) are set by the test.
//
// The 7000 frames carry the length n + 2; the 8000 frames the PC sends carry it with bit 7 set,
// which the model reads as its low seven bits, so 8000 commands of more than 125 characters
// are not understood (the controller's commands are short). Answers are sent as the
// controller sends them: length n + 2, the full 16-bit sum.
//
// Faults on request: no acknowledge (ready stays low after a frame), bad checksum or a length
// byte of 1 or 251 in the answer, a byte time-out (the answer is never sent), frame not OK
// (bit 10 never set). Safe for the threads of one test; the read function runs under the
// simulator's lock, so the model never calls the simulator from it (it only reads the time of
// the simulator's virtual clock).
//
// On request the model also plays the head: a command with one of the given move words starts
// it (the moving input, bit 12, is set) for a given span of virtual time, and "Hs" stops it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/ports/PortSimulator.h"

namespace testing_support {

class ControllerModel {
public:
    enum class Frames { k7000, k8000 };
    enum class Fault { kNone, kNoAcknowledge, kBadChecksum, kByteTimeout, kLengthByte1, kLengthByte251, kFrameNotOk };

    ControllerModel(PortSimulator& sim, Frames frames);
    ~ControllerModel();
    ControllerModel(const ControllerModel&) = delete;
    ControllerModel& operator=(const ControllerModel&) = delete;

    // The answer to every command whose first two characters are `word`.
    void SetAnswer(const std::string& word, const std::string& answer);
    void SetFault(Fault fault);
    // Machine inputs, bits 11 to 13 of the input word.
    void SetInputs(WORD bits);
    // Called after every PC write has been handled, outside the model's lock.
    void SetAfterWrite(std::function<void(WORD value)> afterWrite);
    // The head: every command whose word is one of `words` makes it move (bit 12 set) for
    // `movingNanoseconds` of virtual time from the end of its frame; "Hs" stops it at once. No
    // words (the default): the head moves only as SetInputs says.
    void SetHeadMoves(std::vector<std::string> words, uint64_t movingNanoseconds);

    // The command texts of the whole frames received, in order, and every byte taken.
    std::vector<std::string> Received() const;
    std::vector<BYTE> BytesTaken() const;

private:
    void OnWrite(WORD value);
    void FrameComplete();
    WORD InputWord() const;

    PortSimulator& sim_;
    const Frames frames_;
    mutable std::mutex lock_;
    Fault fault_ = Fault::kNone;
    WORD inputs_ = 0;
    bool ready_ = true;
    bool taking_ = false;
    bool frameOk_ = false;
    std::vector<BYTE> frame_;
    std::vector<BYTE> taken_;
    std::vector<std::string> received_;
    std::map<std::string, std::string> answers_;
    std::vector<BYTE> sending_;
    size_t sendAt_ = 0;
    bool strobeLow_ = false;
    bool acknowledged_ = false;
    std::function<void(WORD)> afterWrite_;
    std::vector<std::string> moveWords_;
    uint64_t movingNanoseconds_ = 0;
    uint64_t movingUntil_ = 0;
};

}  // namespace testing_support
