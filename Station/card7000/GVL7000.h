// The GVL7000_ and GVL8000_ exports of card7032: the I/O board, the text link to the machine
// controller. Commands and answers travel as frames of a length byte, the text and a 16-bit
// checksum (low byte first) over a byte-wide port with a four-wire handshake (0xC300); the same
// port carries four machine inputs. The 8000 frames mark the length byte with bit 7 and send the
// checksum with bit 7 clear. Texts are at most 250 bytes; an answer buffer holds at least 249
// bytes (248 text bytes and the terminator). In emulation every send succeeds without port
// access and every answer is "Emulation".
//
// Failures are logged; the repeated forms record 2142 (send) or 2143 (receive). A null text or
// answer pointer fails (0) before any port access, with one log line.
//
// One thread at a time. GVL8000_RepReceiveTxt refuses a second call while one runs (a message
// handler entered during its waits, or another thread): that call logs, leaves "" and gives 0.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Returns 1.
CARD7032_API int GVL7000_InitPowerOn();
// Up to five sends of the text; 0 with error 2142 when all fail.
CARD7032_API int GVL7000_RepSendTxt(const char* text);
CARD7032_API int GVL8000_RepSendTxt(const char* text);
// Up to five rounds of sending the command and receiving the answer; 0 with error 2143 when
// all fail.
CARD7032_API int GVL7000_RepReceiveTxt(const char* command, char* answer);
CARD7032_API int GVL8000_RepReceiveTxt(const char* command, char* answer);
// One send and receive; 0 with error 2143 on failure.
CARD7032_API int GVL8000_SingleReceiveTxt(const char* command, char* answer);
// Machine inputs: the cylinder at its repeat position (input bit 12 clear), the machine ready
// (bit 13 clear), the right support wheel at the back and the xenon lamp (both bit 11).
CARD7032_API int GVL7000_TestRapportStand();
CARD7032_API int GVL7000_TestDeviceReady();
CARD7032_API int GVL7000_TestRechtesRadHinten();
CARD7032_API int GVL7000_IsXenonOn();

}  // extern "C"
