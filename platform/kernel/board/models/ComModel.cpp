/*
 * Plays the laser electronics at the far end of a serial port. Opening the port starts a chain of
 * timed events, each of which pushes one status line and schedules the next; closing it breaks the
 * chain. Incoming records are checked and their values echoed in later lines. The state sits in a
 * shared Core behind one mutex, so a late event can find out that the model is gone.
 */
#include "platform/kernel/board/models/ComModel.h"

#include <mutex>

#include "platform/kernel/board/UnitModels.h"
#include "platform/win32/ByteOrder.h"

namespace kernel::board {

namespace {
constexpr uint64_t kLinePeriodNs = 100'000'000;
// Starting value of the check sum, the same for status lines sent and records received.
constexpr uint16_t kCheckOffset = 0x1EA9;
}  // namespace

// Held by shared_ptr so that timed events can refer to it weakly; the port is given a bare pointer
// and must be detached before the Core goes.
struct ComModel::Core : SerialPeer, std::enable_shared_from_this<ComModel::Core> {
    mutable std::mutex mutex;
    std::shared_ptr<SerialPort> port;
    State state;
    Faults faults;
    bool alive = true;
    bool open = false;
    uint64_t tick = 0;  // the scheduled line's event id; 0 = none
    std::vector<uint8_t> pending;
    std::vector<std::array<uint8_t, 6>> records;
    uint32_t linesSent = 0;

    // Needs the mutex held. The default state gives 0,0,100,30,25,26,80,9 and the check word 7849
    // + 270 = 8119; the sum wraps at 16 bits.
    std::string LineLocked() const
    {
        const uint16_t w[8] = {state.powerWord, state.power, state.laserSet, state.laserTemperature,
                               state.aomInflowTemperature, state.aomOutflowTemperature, state.aomSet,
                               static_cast<uint16_t>(state.code | (state.flags << 8))};
        std::string line;
        uint16_t sum = kCheckOffset;
        for (uint16_t v : w) {
            line += std::to_string(v) + ",";
            sum = static_cast<uint16_t>(sum + v);
        }
        if (faults.badCheckWord)
            sum = static_cast<uint16_t>(sum + 1);
        return line + std::to_string(sum) + "\n";
    }

    void ScheduleLocked()
    {
        // A strong reference here would let a pending event keep the Core alive after its model.
        std::weak_ptr<Core> self = shared_from_this();
        tick = ScheduleEvent(kLinePeriodNs, [self] {
            if (auto core = self.lock())
                core->Tick();
        });
    }

    void Tick()
    {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // This event has fired, so its id is cleared: nobody cancels it any more and Opened
            // may start a new chain.
            tick = 0;
            if (!alive || !open)
                return;
            if (!faults.silent) {
                line = LineLocked();
                ++linesSent;
            }
            // Silence skips the line but keeps the chain going, so lines resume once the fault is
            // switched off.
            ScheduleLocked();
        }
        // Pushed after the mutex is released, so the port is not entered with it held.
        if (!line.empty())
            port->Push(line);
    }

    void Opened(SerialPort&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        pending.clear();
        // A pending event means the chain is already running; a second one would double the line
        // rate.
        if (alive && tick == 0)
            ScheduleLocked();
    }

    void Closed(SerialPort&) override
    {
        uint64_t id = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = false;
            // The id is taken under the lock but cancelled outside it, since a Tick running at
            // that moment needs the same mutex to finish.
            id = tick;
            tick = 0;
        }
        if (id != 0)
            CancelEvent(id);
    }

    void Received(SerialPort&, const uint8_t* bytes, size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each write is one burst on the line: bytes that do not make a whole record are lost
        // in the gap after it, so a short write never shifts the records that follow.
        pending.assign(bytes, bytes + count);
        while (pending.size() >= 6) {
            std::array<uint8_t, 6> r{};
            std::copy_n(pending.begin(), 6, r.begin());
            pending.erase(pending.begin(), pending.begin() + 6);
            // Stored before the check so that rejected records show up in Records too.
            records.push_back(r);
            const uint16_t w0 = win32::ReadLittleEndian<uint16_t>(r.data());
            const uint16_t w1 = win32::ReadLittleEndian<uint16_t>(r.data() + 2);
            const uint16_t w2 = win32::ReadLittleEndian<uint16_t>(r.data() + 4);
            // The sum wraps at 16 bits. With w0 = 100 and w1 = 0x0100 the check word must be 7849
            // + 356 = 8205, and the flag byte becomes 1.
            if (faults.ignoreRecords || static_cast<uint16_t>(w0 + w1 + kCheckOffset) != w2)
                continue;
            state.powerWord = w0;
            state.power = w0;
            state.flags = static_cast<uint8_t>(w1 >> 8);
        }
    }
};

ComModel::ComModel(uint32_t comNumber, uint8_t statusCode) : core_(std::make_shared<Core>())
{
    core_->state.code = statusCode;
    core_->port = std::make_shared<SerialPort>("\\DosDevices\\COM" + std::to_string(comNumber));
    // The peer is attached before the port is registered, so whoever finds the port finds it
    // already connected.
    core_->port->AttachPeer(core_.get());
    RegisterSerialPort(core_->port);
}

ComModel::~ComModel()
{
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        // Stops a Tick that is already under way from scheduling another event after the cancel
        // below.
        core_->alive = false;
        id = core_->tick;
        core_->tick = 0;
    }
    if (id != 0)
        CancelEvent(id);
    // Others may still hold the port through Port(), so it must lose its pointer to the Core
    // before the Core can be freed.
    core_->port->DetachPeer();
    UnregisterSerialPort(core_->port.get());
}

std::shared_ptr<SerialPort> ComModel::Port() const { return core_->port; }

ComModel::State ComModel::CurrentState() const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->state;
}

void ComModel::SetState(const State& state)
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    // Replaces the echoed power word and flags as well, until the next valid record sets them
    // again.
    core_->state = state;
}

void ComModel::SetCode(uint8_t code)
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->state.code = code;
}

void ComModel::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->faults = faults;
}

std::string ComModel::StatusLine() const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->LineLocked();
}

std::vector<std::array<uint8_t, 6>> ComModel::Records() const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->records;
}

uint32_t ComModel::LinesSent() const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->linesSent;
}

std::unique_ptr<BusUnit> MakeComModel(const BoardConfig& config)
{
    if ((config.units & 0x100u) == 0)
        return nullptr;
    // The status code is cut to its low byte, as the high byte of that word carries the flags.
    return std::make_unique<ComModel>(config.Value("SerialLaserPort", 1),
                                      static_cast<uint8_t>(config.Value("LaserStatusCode", 9)));
}

}  // namespace kernel::board
