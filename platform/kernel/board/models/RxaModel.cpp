/*
 * Simulates a unit that takes pixel rows, raw or run-length coded, into two banks that change over
 * with the drum's revolutions. All accesses meet in ReadKey and WriteKey, which take the lock,
 * read the clock and let Turn catch up before they act. The control word steers the rest: it picks
 * raw or coded data, enables the bank counters and arms the bank change. Busy time and echo delay
 * are stored as end times and compared with the clock at each read, so no timer runs.
 */
#include "platform/kernel/board/models/RxaModel.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/DrumModel.h"
#include "platform/kernel/board/models/DrumSignals.h"
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

// Bus address bits 10 to 15 of each register; plain offset = key - 0x20 + 0x0C.
constexpr uint16_t kFirstKey = 0x20, kLastKey = 0x2F;
constexpr uint16_t kWrexpa = 0x20, kWrport = 0x21, kExtended = 0x2F;
// Keys 0x20 and 0x21 name other registers on a read than on a write, so what is written there does
// not read back.
constexpr uint16_t kRdport = 0x20, kRfinp = 0x21, kRdid = 0x22, kRdbank0 = 0x23, kRdbank1 = 0x24, kSonder = 0x25,
                   kRextended0 = 0x2A;

constexpr uint16_t kCodedRowEnd = 0x0202;
constexpr uint64_t kBusyNs = 1'000;
constexpr uint64_t kEchoNs = 10'000;

uint16_t KeyOf(uint16_t busAddress) { return static_cast<uint16_t>(busAddress >> 10); }
uint16_t KeyOfOffset(uint16_t offset) { return static_cast<uint16_t>(offset - 0x0C + kFirstKey); }

// The pixel words of a coded row's bytes: 0x80 | n a run of n set bits, n a run of n clear
// bits, most significant bit first. A zero byte crosses the bus as 0x02, so a final 0x02 that
// leaves two bits over a whole word was the pad byte.
std::vector<uint16_t> DecodeRow(const std::vector<uint8_t>& bytes)
{
    // Bytes 88 08 are eight set and eight clear bits, giving the one word 0xFF00. Bytes 90 02 make
    // 18 bits, so the last two are dropped as padding and 0xFFFF remains.
    std::vector<bool> bits;
    for (uint8_t b : bytes)
        bits.insert(bits.end(), b & 0x7F, (b & 0x80) != 0);
    if (bits.size() % 16 == 2 && !bytes.empty() && bytes.back() == 0x02)
        bits.resize(bits.size() - 2);
    // The division rounds down, so leftover bits that do not fill a word are discarded.
    std::vector<uint16_t> words(bits.size() / 16);
    for (size_t i = 0; i < words.size() * 16; ++i)
        if (bits[i])
            words[i / 16] |= static_cast<uint16_t>(0x8000u >> (i % 16));
    return words;
}

}  // namespace

RxaModel::RxaModel(uint16_t identity) : identity_(identity) {}

void RxaModel::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    // Revolutions already past are settled under the old faults first, so a newly set bankStuck
    // does not hold back a change that was due.
    Turn();
    faults_ = faults;
}

void RxaModel::SetInputs(uint8_t inputs)
{
    std::lock_guard lock(mutex_);
    inputs_ = inputs;
}

std::vector<RxaModel::WriteRecord> RxaModel::Writes()
{
    std::lock_guard lock(mutex_);
    return writes_;
}

void RxaModel::ClearWrites()
{
    std::lock_guard lock(mutex_);
    writes_.clear();
}

uint16_t RxaModel::LastWrite(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    const uint16_t key = KeyOf(busAddress);
    return key >= kFirstKey && key <= kLastKey ? last_[key - kFirstKey] : 0;
}

std::vector<std::vector<uint16_t>> RxaModel::Rows()
{
    std::lock_guard lock(mutex_);
    auto rows = rows_;
    // A raw row still being received is added to the copy only, so looking at the rows does not
    // end it.
    if (rawOpen_)
        rows.push_back(raw_);
    return rows;
}

uint32_t RxaModel::DataWords()
{
    std::lock_guard lock(mutex_);
    return dataWords_;
}

uint16_t RxaModel::ControlWord()
{
    std::lock_guard lock(mutex_);
    return control_;
}

uint32_t RxaModel::CurrentBank()
{
    std::lock_guard lock(mutex_);
    Turn();
    return bank_;
}

uint64_t RxaModel::StatusReads()
{
    std::lock_guard lock(mutex_);
    return statusReads_;
}

bool RxaModel::Decodes(uint16_t busAddress) const
{
    const uint16_t key = KeyOf(busAddress);
    return key >= kFirstKey && key <= kLastKey;
}

uint16_t RxaModel::Read(uint16_t busAddress) { return ReadKey(KeyOf(busAddress)); }
void RxaModel::Write(uint16_t busAddress, uint16_t value) { WriteKey(KeyOf(busAddress), value); }
uint16_t RxaModel::ReadOffset(uint16_t offset) { return ReadKey(KeyOfOffset(offset)); }
void RxaModel::WriteOffset(uint16_t offset, uint16_t value) { WriteKey(KeyOfOffset(offset), value); }

// Catches up with the drum; the caller holds the mutex. However many revolutions have passed since
// the last call, an armed change happens once.
void RxaModel::Turn()
{
    if (!Host())
        return;
    const uint64_t revolution = Host()->Drum().Revolutions();
    if (revolution == revolution_)
        return;
    // Recorded even when nothing is armed, so a change armed later waits for the next revolution
    // and is not set off by an old one.
    revolution_ = revolution;
    if (toggleArmed_ && (control_ & 0x0100) != 0 && !faults_.bankStuck) {
        // Swaps 1 and 2; other values would break the counter index in Data.
        bank_ = 3 - bank_;
        toggleArmed_ = false;
    }
}

uint16_t RxaModel::Echo(uint64_t now) const
{
    // After a control write the old echo stays for 10,000 ns, then the low nine bits of the new
    // word appear.
    uint16_t echo = faults_.echoStuck || now < echoAt_ ? echoBefore_ : static_cast<uint16_t>(control_ & 0x01FF);
    if (faults_.resetIndication)
        echo |= 0x8000;
    return echo;
}

uint16_t RxaModel::Status(uint64_t now)
{
    uint16_t s = 0;
    if (faults_.encoderBusy || now < busyUntil_)
        s |= 0x0001 | 0x1000;
    if (writeAllowed_)
        s |= 0x0002;
    if (bank_ == 1)
        s |= 0x0004;
    if (toggleArmed_)
        s |= 0x0008;
    if (!faults_.notReady)
        s |= 0x0040;
    if (UnitHost* host = Host()) {
        const DrumSignals drum = DrumSignalsNow(host->Drum());
        s |= (drum.sync ? 0x0010 : 0) | (drum.encoder ? 0x0020 : 0) | (drum.laser ? 0x0080 : 0);
    }
    return s;
}

uint16_t RxaModel::ReadKey(uint16_t key)
{
    std::lock_guard lock(mutex_);
    const uint64_t now = NowNanoseconds();
    Turn();
    switch (key) {
    case kRdport: ++statusReads_; return Status(now);
    case kRfinp: return inputs_;
    case kRdid: return identity_;
    case kRdbank0: return counters_[0];
    case kRdbank1: return counters_[1];
    case kSonder: return Echo(now);
    default: break;
    }
    // Six read keys, 0x2A to 0x2F, give back the words written in turn to the single key 0x2F. The
    // fault flips the lowest bit of one of them.
    if (key >= kRextended0 && key <= kRextended0 + 5) {
        const int k = key - kRextended0;
        return faults_.simmerWrong == k ? static_cast<uint16_t>(simmer_[k] ^ 1) : simmer_[k];
    }
    return 0xFFFF;
}

void RxaModel::CloseRawRow()
{
    if (rawOpen_) {
        rows_.push_back(std::move(raw_));
    }
    raw_.clear();
    rawOpen_ = false;
}

void RxaModel::Control(uint16_t value, uint64_t now)
{
    const uint16_t old = control_;
    // The old echo must be taken before echoAt_ and control_ change, since Echo reads both. The
    // mask keeps the reset indication out of the stored value.
    echoBefore_ = Echo(now) & 0x01FF;
    echoAt_ = now + kEchoNs;
    // Each control write ends an open raw row, even if the raw bit stays set.
    CloseRawRow();
    // Only the rise of this bit arms the change, so holding it set across writes does not arm
    // again.
    if ((old & 0x0004) == 0 && (value & 0x0004) != 0) {
        toggleArmed_ = true;
        writeAllowed_ = true;
    }
    if ((old & 0x0010) != 0 && (value & 0x0010) == 0)
        writeAllowed_ = false;
    // A clear enable bit resets its bank's counter: 0x0002 zeroes the first and leaves the second.
    for (int k = 0; k < 2; ++k)
        if ((value & (1u << k)) == 0)
            counters_[k] = 0;
    control_ = value;
}

void RxaModel::Data(uint16_t value, uint64_t now)
{
    ++dataWords_;
    busyUntil_ = now + kBusyNs;
    // Bank 1 is enabled by bit 0 and bank 2 by bit 1; words for a bank that is not enabled are
    // still stored but not counted.
    if (control_ & (1u << (bank_ - 1)))
        ++counters_[bank_ - 1];
    if (control_ & 0x0020) {
        raw_.push_back(value);
        rawOpen_ = true;
        return;
    }
    CloseRawRow();
    // The end mark is checked before the bytes are stored, so it does not become part of the row.
    if (value == kCodedRowEnd) {
        rows_.push_back(DecodeRow(coded_));
        coded_.clear();
        return;
    }
    // The low byte comes first: the word 0x0888 followed by the end mark decodes as 88 08.
    coded_.push_back(static_cast<uint8_t>(value));
    coded_.push_back(static_cast<uint8_t>(value >> 8));
}

void RxaModel::WriteKey(uint16_t key, uint16_t value)
{
    std::lock_guard lock(mutex_);
    if (key < kFirstKey || key > kLastKey)
        return;
    const uint64_t now = NowNanoseconds();
    Turn();
    last_[key - kFirstKey] = value;
    if (key == kWrexpa) {
        // Data words are counted and decoded but kept out of the write log, which holds the other
        // registers only.
        Data(value, now);
        return;
    }
    // The address is rebuilt from the key, so plain-offset writes are logged in bus form too: key
    // 0x21 becomes 0x8700.
    writes_.emplace_back(static_cast<uint16_t>(key << 10 | 0x0300), value);
    if (key == kWrport) {
        Control(value, now);
    } else if (key == kExtended) {
        simmer_[simmerIndex_] = value;
        // Successive writes fill the slots in turn and start over after the last, so their order
        // decides which read key returns each word.
        simmerIndex_ = (simmerIndex_ + 1) % simmer_.size();
    }
}

std::unique_ptr<BusUnit> MakeRxaModel(const BoardConfig& config)
{
    // Without its configuration bit the unit is absent and the result is null.
    if ((config.units & 0x10u) == 0)
        return nullptr;
    return std::make_unique<RxaModel>(static_cast<uint16_t>(config.Value("RxaIdentity", 0x0A01)));
}

}  // namespace kernel::board
