// CKommandoHelp: the controller command table of the machine driver library: 84 command words
// in alphabetical order, each with its answer flag ("y": the controller answers) and a
// description for service tools. A machine class asks for a word by its index, so the index
// of each word is part of the interface to every machine class. No data of its own; the
// exports make one on the stack for each call. The table is constant: safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

class CKommandoHelp {
public:
    static constexpr WORD kCount = 84;

    virtual ~CKommandoHelp() = default;

    // which 0: the command word; else the answer flag ("y" or "n"). Returns out, or null after
    // the line "CKommandoHelp::GetKommandoOrReceive wrong number  \n" for an index of 84 or
    // more (out untouched).
    char* GetKommandoOrReceive(char* out, WORD index, int which);
    // The description of an index below 84; null (out untouched) otherwise.
    char* GetKommandoDescription(char* out, WORD index);
};

// Indexes of the words that the machine classes send.
namespace kommando {
constexpr WORD kBa = 2;    // mode shutter off
constexpr WORD kBe = 4;    // mode shutter on
constexpr WORD kCs = 10;   // set operating hours
constexpr WORD kDk = 14;   // get device
constexpr WORD kDn = 17;   // only drum on
constexpr WORD kDo = 18;   // only drum off
constexpr WORD kFo = 25;   // focus on display
constexpr WORD kFp = 26;   // front position, steps
constexpr WORD kFs = 27;   // front position, steps, ZEB
constexpr WORD kHp = 37;   // home position, steps
constexpr WORD kHs = 38;   // head stop
constexpr WORD kIp = 39;   // input status port
constexpr WORD kPl = 49;   // plotter init
constexpr WORD kPp = 51;   // plot power
constexpr WORD kRc = 55;   // repeat change position
constexpr WORD kSa = 65;   // start engrave sequence
constexpr WORD kSc = 67;   // scanner init
constexpr WORD kSo = 69;   // stop engrave sequence
constexpr WORD kSw = 72;   // black alignment
constexpr WORD kWs = 83;   // white alignment
// The words of the 8000-series controller object and machines.
constexpr WORD kBf = 5;    // fixing-roller pressure on
constexpr WORD kBs = 7;    // screen pressure on
constexpr WORD kBu = 8;    // screen and fixing-roller pressure on
constexpr WORD kCd = 9;    // counter bearing down
constexpr WORD kCu = 11;   // counter bearing up
constexpr WORD kDf = 12;   // fixing-roller pressure down
constexpr WORD kDi = 13;   // pressure down
constexpr WORD kDm = 16;   // minimum water flow
constexpr WORD kDs = 20;   // screen pressure down
constexpr WORD kEp = 21;   // engraving position
constexpr WORD kFc = 23;   // fixing clamps close
constexpr WORD kFn = 24;   // fixing clamps open
constexpr WORD kGc = 28;   // get cutting speed
constexpr WORD kGf = 31;   // get water flow
constexpr WORD kGh = 32;   // get operating hours
constexpr WORD kGs = 34;   // get drum speed
constexpr WORD kGt = 35;   // get cooling water temperature
constexpr WORD kLf = 40;   // laser power off
constexpr WORD kLn = 42;   // laser power on
constexpr WORD kLr = 43;   // status lamp red
constexpr WORD kPs = 53;   // get suction pressure
constexpr WORD kQu = 54;   // quit error
constexpr WORD kRn = 60;   // get program revision
constexpr WORD kRo = 61;   // repeat position
constexpr WORD kRp = 62;   // get screen circumference
constexpr WORD kSt = 70;   // get transmit status
constexpr WORD kTm = 73;   // maximum water temperature
constexpr WORD kTn = 74;   // minimum water temperature
constexpr WORD kWn = 81;   // waste air on
constexpr WORD kWo = 82;   // waste air off
}  // namespace kommando
