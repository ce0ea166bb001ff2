/*
 * Holds the atomic counter that FwLiveObject's constructor and destructor adjust.
 */
#include "testing/fwhost/LiveObjects.h"

namespace {
std::atomic<int> g_live{0};
}

int FwLiveObjects() { return g_live.load(); }
void FwLiveObjectMade() { ++g_live; }
void FwLiveObjectGone() { --g_live; }
