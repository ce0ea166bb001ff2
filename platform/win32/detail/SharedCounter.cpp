/*
 * Maps the first 8 bytes of a file into each process, so one process's atomic add shows in
 * another's load; a failed setup step leaves word_ null.
 */
#include "platform/win32/detail/SharedCounter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace win32::detail {

SharedCounter::SharedCounter(const std::filesystem::path& file)
{
    // A lock-based fallback would keep its lock in one process's own memory and not exclude the
    // others.
    static_assert(std::atomic_ref<uint64_t>::is_always_lock_free, "the counter is shared between processes");
    ::mkdir(file.parent_path().c_str(), 0777);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st;
    // Only ever grown: two processes making the file at once both set the same size.
    bool sized = ::fstat(fd, &st) == 0 && (st.st_size >= 8 || ::ftruncate(fd, 8) == 0);
    // The mapping outlives the descriptor, and bytes added by ftruncate read as 0.
    void* map = sized ? ::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map != MAP_FAILED)
        word_ = static_cast<uint64_t*>(map);
}

SharedCounter::~SharedCounter()
{
    if (word_)
        ::munmap(word_, 8);
}

uint64_t SharedCounter::Load() const
{
    return std::atomic_ref<uint64_t>(*word_).load(std::memory_order_seq_cst);
}

void SharedCounter::Add(int64_t amount)
{
    // Negative amounts wrap modulo 2^64: 5 plus -1 gives 4.
    if (word_)
        std::atomic_ref<uint64_t>(*word_).fetch_add(static_cast<uint64_t>(amount), std::memory_order_seq_cst);
}

}  // namespace win32::detail
