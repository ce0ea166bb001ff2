// A named lock shared by every process of one data root: an advisory lock on the file
// $TARVO_HOME/run/locks/<name>, which the system drops when its holder ends, so a killed process
// never leaves it taken. It serialises short exchanges between processes (a shared section
// filled and announced, ...). Holding it twice in one process blocks like another process would
// (use one holder per exchange). Safe from any thread.
#pragma once

namespace win32 {

class DataRootLock {
public:
    // Waits until the lock is held; IsHeld() is false only when the lock file cannot be opened.
    explicit DataRootLock(const char* name);
    ~DataRootLock();
    DataRootLock(const DataRootLock&) = delete;
    DataRootLock& operator=(const DataRootLock&) = delete;

    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace win32
