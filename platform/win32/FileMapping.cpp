/*
 * Provides Win32 file mappings on top of mmap: a handle stands for a Section, which owns the
 * descriptor to map from. Creating and opening first look for a live section of that name in this
 * process. Failing that, creating uses a file, anonymous memory or a lock-guarded file shared
 * between processes, and opening uses the shared file alone. MapViewOfFile records each address it
 * returns, and unmapping and flushing work from that record. One recursive mutex guards both
 * tables. Views own their section while names merely observe it, so a section dies with its last
 * handle or view.
 */
#include "platform/win32/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/win32/DataRoot.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileLockRecord.h"
#include "platform/win32/detail/FileObject.h"

namespace {

constexpr uint64_t kAllocationGranularity = 65536;
constexpr size_t kMaxNameLength = MAX_PATH;
// A named memory mapping's holders keep a shared lock on byte 0 of its file (FileLockRecord).
constexpr off_t kHolderByte = 0;

class Section : public win32::KernelObject {
public:
    ~Section() override
    {
        if (fd >= 0)
            ::close(fd);
        if (holder)
            holder->LetGo();
        if (!name.empty())
            Forget();
    }

    int fd = -1;
    uint64_t size = 0;
    bool writable = false;      // views may be written
    bool copyOnWrite = false;   // PAGE_WRITECOPY: writes stay in the view
    std::string name;           // registered in this process under this name
    std::unique_ptr<win32::detail::FileLockRecord> holder;  // named memory: shared across processes

private:
    void Forget();
};

struct View {
    size_t length;
    std::shared_ptr<Section> section;  // a view keeps its mapping alive
};

// Recursive: the last reference to a section may drop while the lock is held, and its destructor
// forgets the name under the same lock.
std::recursive_mutex g_mutex;
// Holds weak references, so being listed does not keep a mapping alive. An entry may have expired,
// and a lookup has to succeed in lock() before it counts as a match.
std::unordered_map<std::string, std::weak_ptr<Section>>& Names()
{
    static std::unordered_map<std::string, std::weak_ptr<Section>> names;
    return names;
}
std::map<uintptr_t, View>& Views()
{
    static std::map<uintptr_t, View> views;
    return views;
}

void Section::Forget()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = Names().find(name);
    // The section's own entry has already expired when its destructor runs. A live entry therefore
    // belongs to a newer section that took over the name, and erasing it would hide that one from
    // later lookups.
    if (it != Names().end() && it->second.expired())
        Names().erase(it);
}

HANDLE Failed(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// The name without the session prefixes; false for a name no mapping can have.
bool ObjectName(LPCSTR name, std::string& out, DWORD& error)
{
    std::string text = name;
    // At most one prefix is removed: "Global\Local\x" becomes "Local\x", whose remaining backslash
    // is then refused.
    for (const char* prefix : {"Global\\", "Local\\"})
        if (text.rfind(prefix, 0) == 0) {
            text.erase(0, std::char_traits<char>::length(prefix));
            break;
        }
    if (text.empty() || text.find('\\') != std::string::npos) {
        error = ERROR_BAD_PATHNAME;
        return false;
    }
    if (text.size() > kMaxNameLength) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    out = text;
    return true;
}

// The file of a named memory mapping: every byte outside [A-Za-z0-9._-] is written as %XX, so a
// name can never reach outside the folder or clash by case folding of the host.
std::filesystem::path SectionFile(const std::string& name)
{
    std::filesystem::path folder = win32::DataFolder("run") / "sections";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string file;
    // The encoding is one-to-one because '%' is encoded too: "a/b" becomes "a%2Fb", and "a%2Fb"
    // becomes "a%252Fb". A dot in first place is also encoded, so ".." turns into "%2E." and
    // cannot name the parent folder.
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                     (c == '.' && !file.empty());
        if (plain) {
            file += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 15];
        }
    }
    return folder / file;
}

bool ProtectionAllowed(DWORD protect, bool& writable, bool& copyOnWrite)
{
    // The mask drops the SEC_ flags: SEC_COMMIT | PAGE_READWRITE (0x08000004) is taken as 0x04.
    // PAGE_NOACCESS, PAGE_EXECUTE and combined protections reach the default branch, which leaves
    // the outputs untouched.
    switch (protect & 0xFFu) {
    case PAGE_READONLY:
    case PAGE_EXECUTE_READ:
        writable = false;
        copyOnWrite = false;
        return true;
    case PAGE_READWRITE:
    case PAGE_EXECUTE_READWRITE:
        writable = true;
        copyOnWrite = false;
        return true;
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_WRITECOPY:
        writable = true;
        copyOnWrite = true;
        return true;
    default:
        return false;
    }
}

// Success sets the last error as well, because a caller of CreateFileMapping gets a valid handle
// either way and tells an existing mapping from a new one by ERROR_ALREADY_EXISTS.
HANDLE Issue(std::shared_ptr<Section> section, bool existed)
{
    HANDLE handle = win32::MakeHandle(std::move(section));
    if (!handle)
        return Failed(ERROR_TOO_MANY_OPEN_FILES);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Opens (or with `size` != 0 creates) the named memory mapping shared by the data root's
// processes. Null with `error` on failure; ERROR_FILE_NOT_FOUND when opening one nobody holds.
std::shared_ptr<Section> OpenSharedSection(const std::string& name, uint64_t size, bool& existed, DWORD& error)
{
    std::filesystem::path file = SectionFile(name);
    bool create = size != 0;
    auto record = win32::detail::FileLockRecord::OpenGuarded(file, create, error);
    if (!record)
        return nullptr;
    existed = record->OthersHoldAny(kHolderByte, 1);
    if (!existed && !create) {
        // Left by processes that ended: no mapping of that name exists.
        record->LetGo();
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // Cutting to 0 discards the old bytes and growing again fills with zeros; setting the new size
    // directly would keep old content up to that size. With another holder present the file is
    // left alone, since its memory is in use.
    if (!existed) {
        // A fresh mapping is zeroed, whatever a mapping of the same name held before.
        if (::ftruncate(record->Fd(), 0) != 0 || ::ftruncate(record->Fd(), static_cast<off_t>(size)) != 0) {
            error = win32::detail::WindowsErrorOf(errno);
            record->LetGo();
            return nullptr;
        }
    }
    // The size is read back from the file because an existing mapping keeps the one it has,
    // whatever this caller asked for, and an opener passes none.
    struct stat st;
    if (::fstat(record->Fd(), &st) != 0) {
        error = win32::detail::WindowsErrorOf(errno);
        record->LetGo();
        return nullptr;
    }
    // The holder byte is taken before the guard is released. In the opposite order another process
    // could look in between, find no holder and truncate the file this section is about to use.
    record->Take(kHolderByte, 1, false);
    record->ReleaseGuard();
    auto section = std::make_shared<Section>();
    section->fd = ::dup(record->Fd());
    if (section->fd < 0) {
        error = win32::detail::WindowsErrorOf(errno);
        record->LetGo();
        return nullptr;
    }
    ::fcntl(section->fd, F_SETFD, FD_CLOEXEC);
    section->size = static_cast<uint64_t>(st.st_size);
    section->holder = std::move(record);
    error = 0;
    return section;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                         LPCSTR name)
{
    bool writable = false, copyOnWrite = false;
    if (!ProtectionAllowed(protect, writable, copyOnWrite))
        return Failed(ERROR_INVALID_PARAMETER);
    // High 1 and low 0 give 4294967296 bytes. Sizes above INT64_MAX are refused, as they do not
    // fit a signed 64-bit file offset.
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (size > static_cast<uint64_t>(INT64_MAX))
        return Failed(ERROR_INVALID_PARAMETER);
    std::string objectName;
    DWORD error = 0;
    if (name && !ObjectName(name, objectName, error))
        return Failed(error);

    // Held from the lookup to the registration, so two threads creating the same name cannot both
    // miss it and end up with separate sections.
    std::unique_lock<std::recursive_mutex> lock(g_mutex);
    if (!objectName.empty()) {
        auto it = Names().find(objectName);
        if (it != Names().end())
            if (auto existing = it->second.lock())
                return Issue(existing, true);
    }

    std::shared_ptr<Section> section;
    bool existed = false;
    if (file == INVALID_HANDLE_VALUE) {
        if (size == 0)
            return Failed(ERROR_INVALID_PARAMETER);
        if (!objectName.empty()) {
            section = OpenSharedSection(objectName, size, existed, error);
            if (!section)
                return Failed(error);
        } else {
            section = std::make_shared<Section>();
            section->fd = ::memfd_create("tarvo-section", MFD_CLOEXEC);
            if (section->fd < 0 || ::ftruncate(section->fd, static_cast<off_t>(size)) != 0)
                return Failed(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_NOT_ENOUGH_MEMORY);
            section->size = size;
        }
    } else {
        auto fileObject = win32::FindHandleAs<win32::detail::FileObject>(file);
        if (!fileObject || fileObject->isDirectory)
            return Failed(ERROR_INVALID_HANDLE);
        // Each protection needs read access. Copy-on-write does not need write access, since its
        // changes stay in private pages and do not reach the file.
        if (!fileObject->canRead || (writable && !copyOnWrite && !fileObject->canWrite))
            return Failed(ERROR_ACCESS_DENIED);
        struct stat st;
        if (::fstat(fileObject->fd, &st) != 0)
            return Failed(win32::detail::WindowsErrorOf(errno));
        uint64_t fileSize = static_cast<uint64_t>(st.st_size);
        // Over a file of 5000 bytes, size 0 maps 5000 and size 3000 limits views to the first
        // 3000. Size 8000 grows the file if the mapping writes to it, and fails otherwise.
        if (size == 0) {
            if (fileSize == 0)
                return Failed(ERROR_FILE_INVALID);
            size = fileSize;
        } else if (size > fileSize) {
            // A writable mapping larger than its file grows the file, as on Windows.
            if (!writable || copyOnWrite)
                return Failed(ERROR_NOT_ENOUGH_MEMORY);
            if (::ftruncate(fileObject->fd, static_cast<off_t>(size)) != 0)
                return Failed(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : win32::detail::WindowsErrorOf(errno));
        }
        section = std::make_shared<Section>();
        // The duplicate lets the mapping outlive the file handle, which the caller may close
        // first.
        section->fd = ::fcntl(fileObject->fd, F_DUPFD_CLOEXEC, 0);
        if (section->fd < 0)
            return Failed(win32::detail::WindowsErrorOf(errno));
        section->size = size;
    }
    section->writable = writable;
    section->copyOnWrite = copyOnWrite;
    // The name is set together with the table entry, so a section dropped on an earlier error path
    // has nothing to forget in its destructor.
    if (!objectName.empty()) {
        section->name = objectName;
        Names()[objectName] = section;
    }
    lock.unlock();
    return Issue(std::move(section), existed);
}

HANDLE OpenFileMapping(DWORD desiredAccess, BOOL, LPCSTR name)
{
    if (!name)
        return Failed(ERROR_INVALID_PARAMETER);
    std::string objectName;
    DWORD error = 0;
    if (!ObjectName(name, objectName, error))
        return Failed(error);
    std::unique_lock<std::recursive_mutex> lock(g_mutex);
    auto it = Names().find(objectName);
    if (it != Names().end())
        if (auto existing = it->second.lock())
            return Issue(existing, false);
    bool existed = false;
    auto section = OpenSharedSection(objectName, 0, existed, error);
    if (!section)
        return Failed(error);
    section->writable = (desiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) != 0;
    section->name = objectName;
    Names()[objectName] = section;
    lock.unlock();
    return Issue(std::move(section), false);
}

LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T bytesToMap)
{
    auto section = win32::FindHandleAs<Section>(fileMappingObject);
    if (!section)
        return Failed(ERROR_INVALID_HANDLE);
    uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % kAllocationGranularity != 0)
        return Failed(ERROR_MAPPED_ALIGNMENT);
    // An offset below the size keeps the subtractions that follow from wrapping. With size 100000
    // and offset 65536, 34464 bytes remain: bytesToMap 0 maps them all and 40000 is refused.
    if (offset >= section->size)
        return Failed(ERROR_ACCESS_DENIED);
    uint64_t length = bytesToMap ? bytesToMap : section->size - offset;
    if (length > section->size - offset)
        return Failed(ERROR_ACCESS_DENIED);
    // FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit, so it is excluded by value. Otherwise a
    // request for full access would get a private view whose writes reach neither the file nor
    // other views.
    bool copy = (desiredAccess & FILE_MAP_COPY) && desiredAccess != FILE_MAP_ALL_ACCESS;
    bool write = (desiredAccess & FILE_MAP_WRITE) || copy;
    if (write && !section->writable)
        return Failed(ERROR_ACCESS_DENIED);
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    int flags = (copy || section->copyOnWrite) ? MAP_PRIVATE : MAP_SHARED;
    void* address = ::mmap(nullptr, length, protection, flags, section->fd, static_cast<off_t>(offset));
    if (address == MAP_FAILED)
        return Failed(ERROR_NOT_ENOUGH_MEMORY);
    // The entry holds a strong reference, which keeps the section after CloseHandle, and the
    // length, which munmap needs and UnmapViewOfFile is not given.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Views()[reinterpret_cast<uintptr_t>(address)] = View{static_cast<size_t>(length), section};
    SetLastError(ERROR_SUCCESS);
    return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    std::shared_ptr<Section> section;  // released after the lock, so its destructor may take it
    {
        // Unmapping and erasing share one lock. Once munmap returns, another thread's mmap may get
        // the same address, and its entry must not be stored until the old one is erased.
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto it = Views().find(reinterpret_cast<uintptr_t>(baseAddress));
        if (it == Views().end())
            return win32::detail::Fail(ERROR_INVALID_ADDRESS);
        ::munmap(const_cast<void*>(baseAddress), it->second.length);
        section = std::move(it->second.section);
        Views().erase(it);
    }
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T bytesToFlush)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(baseAddress);
    uintptr_t begin, end;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        // The view before the first one that starts above the address is the sole candidate. With
        // views at 0x10000 (length 0x3000) and 0x20000, address 0x11234 falls in the first;
        // 0x15000 steps back to it too, but lies past its end at 0x13000 and is refused.
        auto it = Views().upper_bound(address);
        if (it == Views().begin())
            return win32::detail::Fail(ERROR_INVALID_ADDRESS);
        --it;
        uintptr_t viewEnd = it->first + it->second.length;
        if (address >= viewEnd)
            return win32::detail::Fail(ERROR_INVALID_ADDRESS);
        // msync requires a page-aligned start, so begin is rounded down: with 4096-byte pages
        // 0x11234 becomes 0x11000.
        uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        begin = address & ~(page - 1);
        // The count is compared with the bytes left before it is added, so a huge one cannot
        // overflow and is clipped to the end of the view.
        end = bytesToFlush && bytesToFlush < viewEnd - address ? address + bytesToFlush : viewEnd;
        // Runs under the lock, so UnmapViewOfFile cannot remove the view during the write.
        if (::msync(reinterpret_cast<void*>(begin), end - begin, MS_SYNC) != 0)
            return win32::detail::FailWithErrno();
    }
    return TRUE;
}
