// Messages broadcast to the programs of one data root, the way a message sent to every top-level
// window reaches the windows of other processes. A program that wants them keeps a
// BroadcastListener; BroadcastToPeers hands a message to every listener of the data root, in
// this process or another, and waits for each until its handler has returned, at most a given
// time per listener, so a hung peer delays the sender by that bound and no more.
//
// A listener is a local socket (abstract namespace, named after the data root) announced by a
// file under $TARVO_HOME/run/broadcast. The announcement of a process that ended is found stale
// at the next broadcast and removed. Handlers run on the listener's own thread, one message at a
// time. Safe from any thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/win32/WinTypes.h"

namespace win32 {

class BroadcastListener {
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    // Starts listening in the current data root; IsListening() tells whether that succeeded.
    explicit BroadcastListener(Handler handler);
    ~BroadcastListener();
    BroadcastListener(const BroadcastListener&) = delete;
    BroadcastListener& operator=(const BroadcastListener&) = delete;

    bool IsListening() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sends the message to every listener of the current data root and waits for each to
// acknowledge, at most `timeoutPerPeerMs` milliseconds per listener. Returns the number of
// listeners that acknowledged in time.
int BroadcastToPeers(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutPerPeerMs);

}  // namespace win32
