// CGVLCard: the I/O board, the PC side of the controller link. See GVL7000.h for what it does;
// this is the object behind the GVL7000_ and GVL8000_ exports.
//
// Port 0xC300, written: bits 0..7 data byte to the controller, 8 PC strobe (active low: byte
// valid), 9 PC acknowledge (active low: byte taken), 10..15 always 1.
// Port 0xC300, read: bits 0..7 data byte from the controller, 8 controller strobe (active low:
// a byte is waiting), 9 controller ready (1: ready to receive, 0: it has taken a byte), 10 frame
// received without error (valid while bit 9 is 1 after a frame), 11 right support wheel at the
// back / xenon lamp on, 12 clear: cylinder at the repeat position, 13 machine not ready.
//
// Frame: length byte (text length + 2; the 8000 form sent with bit 7 set), the text without
// terminator, the checksum (16-bit sum of the text bytes; the 8000 form sent with bit 7 clear),
// low byte first. A handshake step polls at most 30 000 times, 10 us apart.
//
// Threads: the busy flag of GVL8000_RepReceiveTxt is atomic and library-wide; everything else
// relies on the caller to serialise.
#pragma once

#include <atomic>

#include "platform/win32/WinTypes.h"

class CGVLCard {
public:
    CGVLCard() = default;
    virtual ~CGVLCard();
    CGVLCard(const CGVLCard&) = delete;
    CGVLCard& operator=(const CGVLCard&) = delete;

    int m_bEmulation = 0;  // 1: no hardware

    // Longest text of a frame, and the smallest buffer an answer may be received into.
    static constexpr size_t kMaxText = 250;
    static constexpr size_t kAnswerBuffer = 249;

    int InitPowerOn() { return 1; }
    int SendTxt(const char* text);
    int SendTxt8000(const char* text);
    // Receives one answer into `answer` (at least kAnswerBuffer bytes) with its terminator.
    int ReceiveTxt(char* answer);
    int ReceiveTxt8000(char* answer);
    int RepSendTxt(const char* text);
    int RepSendTxt8000(const char* text);
    int RepReceiveTxt(const char* command, char* answer);
    int RepReceiveTxt8000(const char* command, char* answer);
    int SingleReceiveTxt8000(const char* command, char* answer);
    int TestRapportStand();
    int TestDeviceReady();
    int TestRechtesRadHinten();
    int IsXenonOn();

    // The busy flag of RepReceiveTxt8000 back to free (library load).
    static void ResetLibraryState();

private:
    enum class Frame { k7000, k8000 };
    int Send(const char* text, Frame frame);
    int Receive(char* answer, Frame frame);
    int RepReceive(const char* command, char* answer, Frame frame);
    bool TransmitByte(BYTE byte, Frame frame);
    bool ReceiveByte(BYTE& byte);
    bool ReceiveByte8000(BYTE& byte);
    // Reads the input until bit `bit` equals `level`, at most 30 000 times, 10 us apart when
    // `pause`; false when it never did.
    bool PollInput(int bit, int level, bool pause);
    void WriteOutput(WORD value);
};
