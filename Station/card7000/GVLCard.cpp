// The I/O board: byte handshakes, frames and their repetitions, the machine inputs.
#include "Station/card7000/GVLCard.h"

#include <cstring>

#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Clock.h"

using namespace card7000;

namespace {

// With 10 us between polls, a handshake step gives up after roughly 0.3 s plus the time of the
// port reads.
constexpr int kPolls = 30000;
constexpr int kRepetitions = 5;
constexpr DWORD kRetryWaitMs = 150;
constexpr DWORD kSendFailed = 2142;
constexpr DWORD kReceiveFailed = 2143;

// Output bits.
constexpr int kPcStrobe = 8;
constexpr int kPcAcknowledge = 9;
// Input bits.
constexpr int kControllerStrobe = 8;
constexpr int kControllerReady = 9;
constexpr int kFrameOk = 10;
// One input line with two meanings; TestRechtesRadHinten and IsXenonOn both read it.
constexpr int kRightWheelOrXenon = 11;
constexpr int kNotAtRepeatPosition = 12;
constexpr int kMachineNotReady = 13;

// The busy flag of GVL8000_RepReceiveTxt, library-wide.
std::atomic_flag g_repReceive8000Busy;  // clear at start

// Releases the busy flag on every return path.
class BusyFlagRelease {
public:
    // Create this only after the flag has been won. In a refused call it would release the flag of
    // the call still running.
    ~BusyFlagRelease() { g_repReceive8000Busy.clear(); }
};

}  // namespace

CGVLCard::~CGVLCard() = default;

// Clears the flag whoever holds it, so it must not run while a RepReceiveTxt8000 is under way.
void CGVLCard::ResetLibraryState()
{
    g_repReceive8000Busy.clear();
}

void CGVLCard::WriteOutput(WORD value)
{
    g_gvlOutput.SetValue(value);
    g_gvlOutput.Write();
}

// Returns on the first matching read, and that value stays in g_gvlInput for the caller. Level
// must be 0 or 1, as it is compared with the result of TestBit. No pause follows the last poll,
// since no read comes after it.
bool CGVLCard::PollInput(int bit, int level, bool pause)
{
    for (int poll = 0; poll < kPolls; ++poll) {
        g_gvlInput.Read();
        if (g_gvlInput.TestBit(bit) == level)
            return true;
        if (pause && poll + 1 < kPolls)
            REALTIME_DelayUS(10);
    }
    return false;
}

// Sends one byte: wait for ready, put out the data, lower the strobe, wait for ready to fall as
// the sign that the byte was taken, then raise the strobe again. Both frame forms share these
// steps and differ only in their log texts.
bool CGVLCard::TransmitByte(BYTE byte, Frame frame)
{
    const bool f8000 = frame == Frame::k8000;
    if (!PollInput(kControllerReady, 1, true)) {
        TRVERROR_WriteToLOGFile(f8000 ? "GVLTransmitByte8000 WGT not ready to receive, Timeout 1 \n"
                                      : "GVLTransmitByte WGT not ready to receive, Timeout 1 \n");
        return false;
    }
    WriteOutput(0xFFFF);
    // The data goes out with the strobe still high, so the byte is already on the lines when the
    // strobe falls in the next write.
    WriteOutput(static_cast<WORD>(0xFF00 | byte));
    g_gvlOutput.ResetBit(kPcStrobe);
    g_gvlOutput.Write();
    // The result is kept rather than acted on at once, so that the strobe is raised again after a
    // timeout too.
    const bool taken = PollInput(kControllerReady, 0, true);
    g_gvlOutput.SetBit(kPcStrobe);
    g_gvlOutput.SetBit(kPcAcknowledge);
    g_gvlOutput.Write();
    if (!taken) {
        TRVERROR_WriteToLOGFile(f8000 ? "GVLTransmitByte8000 WGT has not correct received, Timeout 2 \n"
                                      : "GVLTransmitByte WGT has not correct received, Timeout 2 \n");
        return false;
    }
    return true;
}

// Receives one byte of a 7000 frame. The acknowledge is held for a fixed delay; unlike
// ReceiveByte8000, it does not check that the controller has withdrawn its strobe.
bool CGVLCard::ReceiveByte(BYTE& byte)
{
    WriteOutput(0xFFFF);
    if (!PollInput(kControllerStrobe, 0, true)) {
        TRVERROR_WriteToLOGFile("ReceiveByte Timeout \n");
        return false;
    }
    g_gvlOutput.ResetBit(kPcAcknowledge);
    g_gvlOutput.Write();
    byte = static_cast<BYTE>(g_gvlInput.Read() & 0xFF);
    REALTIME_Delay(1);
    g_gvlOutput.SetBit(kPcAcknowledge);
    g_gvlOutput.SetBit(kPcStrobe);
    g_gvlOutput.Write();
    return true;
}

bool CGVLCard::ReceiveByte8000(BYTE& byte)
{
    WriteOutput(0xFFFF);
    if (!PollInput(kControllerStrobe, 0, true)) {
        TRVERROR_WriteToLOGFile("ReceiveByte8000 PC not ready to receive, timeout 1\n");
        return false;
    }
    // The byte is read before the acknowledge falls, because the controller may change its data
    // lines once it sees the byte taken.
    byte = static_cast<BYTE>(g_gvlInput.Read() & 0xFF);
    g_gvlOutput.ResetBit(kPcAcknowledge);
    g_gvlOutput.Write();
    // Waiting for the strobe to rise keeps the next call from taking the same low strobe for a new
    // byte.
    if (!PollInput(kControllerStrobe, 1, true)) {
        TRVERROR_WriteToLOGFile("ReceiveByte8000 PC has not correct received, Timeout 2 \n");
        return false;
    }
    g_gvlOutput.SetBit(kPcAcknowledge);
    g_gvlOutput.SetBit(kPcStrobe);
    g_gvlOutput.Write();
    return true;
}

int CGVLCard::Send(const char* text, Frame frame)
{
    const bool f8000 = frame == Frame::k8000;
    if (m_bEmulation)
        return 1;
    // The search stops after 251 characters, which is enough to tell that a text is too long.
    const size_t n = strnlen(text, kMaxText + 1);
    if (n > kMaxText) {
        TRVERROR_WriteToLOGFile(f8000 ? "String in SendTxt8000 zu lang! \n" : "String in SendTxt zu lang! \n");
        return 0;
    }
    // Length byte, text, checksum: at most 253 bytes. The 8000 length byte is (n + 2) | 0x80
    // also where bit 7 is already set, as the controller reads it.
    BYTE bytes[kMaxText + 3];
    // For the text "AB" the 7000 frame is 04 41 42 83 00. The 8000 frame is 84 41 42 03 00: the
    // length is marked with bit 7, and the sum 0x83 loses its bit 7.
    bytes[0] = static_cast<BYTE>(f8000 ? ((n + 2) | 0x80) : (n + 2));
    WORD sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // The conversion to BYTE makes characters above 127 add 128 to 255 rather than a negative
        // number. At most 250 x 255 = 63750 is reached, so the sum does not wrap.
        bytes[1 + i] = static_cast<BYTE>(text[i]);
        sum = static_cast<WORD>(sum + bytes[1 + i]);
    }
    if (f8000)
        sum &= 0xFF7F;
    bytes[n + 1] = static_cast<BYTE>(sum & 0xFF);
    bytes[n + 2] = static_cast<BYTE>(sum >> 8);
    for (size_t i = 0; i < n + 3; ++i) {
        // The first byte that is not taken ends the frame; a repetition starts again with the
        // length byte.
        if (TransmitByte(bytes[i], frame))
            continue;
        if (f8000) {
            // The value is sign-extended, so a length byte of 0x84 is logged as 0xffffff84.
            TRVERROR_WriteToLOGFile("stringlen 0x%x \n", static_cast<int>(static_cast<signed char>(bytes[0])));
            TRVERROR_WriteToLOGFile("comand    %s \n", text);
            TRVERROR_WriteToLOGFile("checksum  0x%x \n", static_cast<unsigned>(sum));
            TRVERROR_WriteToLOGFile("act. byte count %u \n", static_cast<unsigned>(i));
        }
        return 0;
    }
    // The controller raises ready after the frame and tells with bit 10 whether it was whole.
    // A ready that never comes counts as success: the controller took every byte already.
    for (int poll = 0; poll < kPolls; ++poll) {
        g_gvlInput.Read();
        if (g_gvlInput.TestBit(kControllerReady)) {
            if (!f8000)
                REALTIME_DelayUS(500);
            // The input is read afresh, in the 7000 form after 500 us, so bit 10 is not judged
            // from the read that first showed ready.
            g_gvlInput.Read();
            if (g_gvlInput.TestBit(kFrameOk))
                return 1;
            TRVERROR_WriteToLOGFile(f8000 ? "SendTxt8000 WGT_COM_ERROR \n" : "SendTxt WGT_COM_ERROR \n");
            return 0;
        }
        // The 7000 form polls here without a pause, so its wait lasts only as long as 30 000 port
        // reads.
        if (f8000 && poll + 1 < kPolls)
            REALTIME_DelayUS(10);
    }
    return 1;
}

int CGVLCard::Receive(char* answer, Frame frame)
{
    const bool f8000 = frame == Frame::k8000;
    if (m_bEmulation) {
        std::strcpy(answer, "Emulation");
        return 1;
    }
    BYTE length = 0;
    if (!(f8000 ? ReceiveByte8000(length) : ReceiveByte(length))) {
        TRVERROR_WriteToLOGFile(f8000 ? "ReceiveTxt8000 Fehler bei Stringlaenge \n" : "Fehler bei Stringlaenge \n");
        return 0;
    }
    // The length counts the two checksum bytes. Below 2, the subtraction for n would wrap to a
    // huge size.
    if (length > kMaxText || length < 2)
        return 0;
    // The length is at most 250, so the work buffer always holds the whole frame.
    BYTE work[256];
    for (size_t i = 0; i < length; ++i) {
        if (!(f8000 ? ReceiveByte8000(work[i]) : ReceiveByte(work[i]))) {
            TRVERROR_WriteToLOGFile(f8000 ? "ReceiveTxt8000 Fehler im String \n" : "Fehler im String \n");
            return 0;
        }
    }
    const size_t n = length - 2u;
    WORD sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = static_cast<WORD>(sum + work[i]);
    // The text is copied before the checksum is compared, so after a mismatch the buffer holds the
    // faulty text: go by the return value. The longest answer is 250 - 2 = 248 bytes, which with
    // the terminator fills kAnswerBuffer exactly.
    std::memcpy(answer, work, n);
    answer[n] = '\0';
    const WORD received = static_cast<WORD>(work[n] | (work[n + 1] << 8));
    if (received == sum)
        return 1;
    if (f8000)
        TRVERROR_WriteToLOGFile("ReceiveTxt8000 Fehler in checksumme Soll: %x  Ist: %x\n", static_cast<unsigned>(received),
                                static_cast<unsigned>(sum));
    else
        TRVERROR_WriteToLOGFile("ReceiveTxt Fehler in checksumme \n");
    return 0;
}

int CGVLCard::SendTxt(const char* text) { return Send(text, Frame::k7000); }
int CGVLCard::SendTxt8000(const char* text) { return Send(text, Frame::k8000); }
int CGVLCard::ReceiveTxt(char* answer) { return Receive(answer, Frame::k7000); }
int CGVLCard::ReceiveTxt8000(char* answer) { return Receive(answer, Frame::k8000); }

int CGVLCard::RepSendTxt(const char* text)
{
    for (int round = 0; round < kRepetitions; ++round) {
        if (SendTxt(text))
            return 1;
        TRVERROR_WriteToLOGFile("Error RepSendTxt '%s' \n", text);
        // The rest also follows the last round, so a complete failure spends 5 x 150 = 750 ms
        // waiting on top of the timeouts.
        Sleep(kRetryWaitMs);
    }
    TRVERROR_WriteToLOGFile("RepSendTxt returned with error \n");
    CARD7000_RECORD_ERROR(kSendFailed);
    return 0;
}

int CGVLCard::RepSendTxt8000(const char* text)
{
    // These rounds follow one another without a rest, unlike those of RepSendTxt.
    for (int round = 0; round < kRepetitions; ++round) {
        if (SendTxt8000(text))
            return 1;
        TRVERROR_WriteToLOGFile("Error RepSendTxt8000 '%s' \n", text);
    }
    TRVERROR_WriteToLOGFile("RepSendTxt8000 returned with error \n");
    CARD7000_RECORD_ERROR(kSendFailed);
    return 0;
}

// Both frame variants rest 150 ms after a failed round, so that the controller has time to
// recover before the command goes out again.
int CGVLCard::RepReceive(const char* command, char* answer, Frame frame)
{
    for (int round = 0; round < kRepetitions; ++round) {
        // A command that was not sent is not followed by a wait for its answer. A failed answer
        // repeats the whole exchange, so the controller can get the same command up to five times.
        if (Send(command, frame) && Receive(answer, frame))
            return 1;
        TRVERROR_WriteToLOGFile("Error RepReceiveTxT '%s' \n", command);
        Sleep(kRetryWaitMs);
    }
    TRVERROR_WriteToLOGFile("RepReceiveTxt returned with error \n");
    CARD7000_RECORD_ERROR(kReceiveFailed);
    return 0;
}

int CGVLCard::RepReceiveTxt(const char* command, char* answer)
{
    return RepReceive(command, answer, Frame::k7000);
}

int CGVLCard::RepReceiveTxt8000(const char* command, char* answer)
{
    // test_and_set returns the earlier state, so testing and taking the flag is one atomic step.
    if (g_repReceive8000Busy.test_and_set()) {
        TRVERROR_WriteToLOGFile("RepReceiveTxt8000 is already in use \n");
        TRVERROR_WriteToLOGFile("wanted string to send %s \n", command);
        // A success here would hand the caller whatever its buffer held before as the answer.
        answer[0] = '\0';
        return 0;
    }
    BusyFlagRelease release;
    return RepReceive(command, answer, Frame::k8000);
}

// A single round without a rest. It does not look at the busy flag, so the caller must keep it
// apart from a running RepReceiveTxt8000.
int CGVLCard::SingleReceiveTxt8000(const char* command, char* answer)
{
    if (SendTxt8000(command) && ReceiveTxt8000(answer))
        return 1;
    TRVERROR_WriteToLOGFile("Error SingleReceiveTxT8000 '%s' \n", command);
    CARD7000_RECORD_ERROR(kReceiveFailed);
    return 0;
}

int CGVLCard::TestRapportStand()
{
    if (m_bEmulation)
        return 1;
    g_gvlInput.Read();
    // The input is active low: a clear bit gives 1.
    return g_gvlInput.TestBit(kNotAtRepeatPosition) == 0;
}

int CGVLCard::TestDeviceReady()
{
    if (m_bEmulation)
        return 1;
    g_gvlInput.Read();
    return g_gvlInput.TestBit(kMachineNotReady) == 0;
}

int CGVLCard::TestRechtesRadHinten()
{
    // Emulation reports 0 here, whereas the other three input tests report 1.
    if (m_bEmulation)
        return 0;
    g_gvlInput.Read();
    return g_gvlInput.TestBit(kRightWheelOrXenon);
}

int CGVLCard::IsXenonOn()
{
    if (m_bEmulation)
        return 1;
    g_gvlInput.Read();
    return g_gvlInput.TestBit(kRightWheelOrXenon);
}
