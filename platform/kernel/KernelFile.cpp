/*
 * Resolves a driver-style name to one of three backings and sends the file calls to it. Open
 * strips the prefix and tries the table of registered device links before the disk, so a link
 * shadows a path of the same name. After a successful Open exactly one of the link, the
 * replacement writer and the stream is set, and Read and Write pick it by testing them in turn.
 * The link table is shared by the whole process under its own mutex.
 */
#include "platform/kernel/KernelFile.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/kernel/Dispatcher.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"

namespace kernel {
namespace {

std::mutex gLinksMutex;
std::map<std::string, std::shared_ptr<DeviceLink>> gLinks;

std::string Folded(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The part after "\DosDevices\" or "\??\"; empty when the name has neither.
std::string DosName(const std::string& name)
{
    for (const char* prefix : {"\\dosdevices\\", "\\??\\"}) {
        const std::string p = prefix;
        if (Folded(name.substr(0, p.size())) == p)
            return name.substr(p.size());
    }
    return {};
}

}  // namespace

NTSTATUS RegisterDeviceLink(const std::string& name, std::shared_ptr<DeviceLink> link)
{
    const std::string dos = DosName(name);
    if (dos.empty())
        return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(gLinksMutex);
    if (link)
        gLinks[Folded(dos)] = std::move(link);
    else
        gLinks.erase(Folded(dos));
    return STATUS_SUCCESS;
}

KernelFile::KernelFile() = default;

KernelFile::~KernelFile()
{
    // An unfinished create-replace leaves the old file as it was.
    replace_.reset();
}

NTSTATUS KernelFile::Open(const std::string& name, Disposition disposition)
{
    RequirePassive("KernelFile::Open");
    // Ends whatever the object still held, which commits a pending create-replace. That status is
    // not passed on here, so a caller who needs it calls Close first.
    Close();
    const std::string dos = DosName(name);
    if (dos.empty())
        return STATUS_INVALID_PARAMETER;
    {
        std::lock_guard lock(gLinksMutex);
        auto it = gLinks.find(Folded(dos));
        if (it != gLinks.end()) {
            // The file holds its own reference, so a link removed from the table meanwhile stays
            // usable until Close. The disposition plays no part for links.
            link_ = it->second;
            return STATUS_SUCCESS;
        }
    }
    if (dos.size() < 2 || dos[1] != ':')
        return STATUS_OBJECT_NAME_NOT_FOUND;  // a device name nobody registered
    const win32::HostPath host = win32::ToHostPath(dos);
    if (!host)
        return STATUS_INVALID_PARAMETER;
    if (disposition == Disposition::CreateReplace) {
        // stream_ stays closed in this mode, so Read is refused and Size gives 0.
        replace_ = std::make_unique<win32::AtomicReplace>(host.path, 0x40000000u /* GENERIC_WRITE */, 0, 0);
        if (replace_->Error() != 0) {
            replace_.reset();
            return STATUS_UNSUCCESSFUL;
        }
        return STATUS_SUCCESS;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host.path, ec))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    auto mode = std::ios::binary | std::ios::in;
    // Without trunc the old bytes stay, and writes overwrite them from the start.
    if (disposition == Disposition::OpenForWrite)
        mode |= std::ios::out;
    stream_.open(host.path, mode);
    return stream_.is_open() ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

uint64_t KernelFile::Size()
{
    RequirePassive("KernelFile::Size");
    if (!stream_.is_open())
        return 0;
    const auto at = stream_.tellg();
    stream_.seekg(0, std::ios::end);
    const auto size = stream_.tellg();
    stream_.seekg(at);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

NTSTATUS KernelFile::Read(void* buffer, uint32_t size, uint32_t* read)
{
    RequirePassive("KernelFile::Read");
    if (read)
        *read = 0;
    if (link_)
        return link_->Read(buffer, size, read);
    if (!stream_.is_open())
        return STATUS_INVALID_PARAMETER;
    stream_.read(static_cast<char*>(buffer), size);
    const auto got = stream_.gcount();
    // A read past the end sets the eof and fail bits, which would make the next stream calls fail.
    // With 30 bytes left, a request for 100 gives 30 and success, and the one after it 0 and
    // success.
    stream_.clear();
    if (read)
        *read = static_cast<uint32_t>(got);
    return STATUS_SUCCESS;
}

NTSTATUS KernelFile::Write(const void* buffer, uint32_t size)
{
    RequirePassive("KernelFile::Write");
    if (link_)
        return link_->Write(buffer, size);
    if (replace_)
        return replace_->Write(buffer, size) == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    if (!stream_.is_open())
        return STATUS_INVALID_PARAMETER;
    stream_.write(static_cast<const char*>(buffer), size);
    return stream_ ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS KernelFile::Close()
{
    NTSTATUS status = STATUS_SUCCESS;
    // Only the commit can make Close fail; a second Close finds nothing to commit and returns
    // STATUS_SUCCESS.
    if (replace_) {
        status = replace_->Commit() == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
        replace_.reset();
    }
    if (stream_.is_open())
        stream_.close();
    link_.reset();
    return status;
}

}  // namespace kernel
