// A request (I/O request packet) travelling down a device stack. Every request completes
// synchronously in the caller's thread: a device either completes it (Complete) or passes it
// down (Device::PassDown), and the status it returns is the request's.
//
// Device control: a system buffer of max(input, output) bytes holds the input, the rest zeroed;
// the caller's input stays unchanged beside it (OriginalInput). A write request's words are a
// host-owned copy behind MapUserBuffer(), which may fail. A fresh request holds STATUS_SUCCESS
// and 0 bytes. One request belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/Resources.h"
#include "platform/kernel/Status.h"

namespace kernel {

class Device;
class FileObject;

class Request {
public:
    Request(uint8_t major, uint8_t minor = 0);
    // A device-control request (internal or not) with the input copied in.
    static std::unique_ptr<Request> DeviceControl(uint32_t code, bool internal, const void* input,
                                                  uint32_t inputLength, uint32_t outputLength);
    // A write request over a copy of the caller's bytes.
    static std::unique_ptr<Request> Write(const void* bytes, uint32_t length);

    uint8_t MajorFunction() const { return major_; }
    uint8_t MinorFunction() const { return minor_; }
    uint32_t IoctlCode() const { return code_; }
    uint32_t InputLength() const { return inputLength_; }
    uint32_t OutputLength() const { return outputLength_; }
    // The write request's length in bytes.
    uint32_t WriteLength() const { return static_cast<uint32_t>(writeBytes_.size()); }

    uint8_t* SystemBuffer() { return systemBuffer_.empty() ? nullptr : systemBuffer_.data(); }
    uint32_t SystemBufferLength() const { return static_cast<uint32_t>(systemBuffer_.size()); }
    const uint8_t* OriginalInput() const { return originalInput_.empty() ? nullptr : originalInput_.data(); }
    // The write request's bytes; null for no buffer or when the buffer-mapping fault fires.
    void* MapUserBuffer();
    bool HasUserBuffer() const { return hasWriteBuffer_; }

    NTSTATUS Status() const { return status_; }
    uint32_t Information() const { return information_; }
    void SetStatus(NTSTATUS status) { status_ = status; }
    void SetInformation(uint32_t information) { information_ = information; }
    // Sets status and information and returns the status.
    NTSTATUS Complete(NTSTATUS status, uint32_t information = 0);
    NTSTATUS Complete() { return status_; }

    FileObject* File() const { return file_; }
    void SetFile(FileObject* file) { file_ = file; }
    // Start requests: the board's resources.
    const ResourceList* RawResources() const { return raw_.get(); }
    const ResourceList* TranslatedResources() const { return translated_.get(); }
    void SetResources(const ResourceList& raw, const ResourceList& translated);
    void ClearResources();

private:
    uint8_t major_;
    uint8_t minor_;
    uint32_t code_ = 0;
    uint32_t inputLength_ = 0;
    uint32_t outputLength_ = 0;
    std::vector<uint8_t> systemBuffer_;
    std::vector<uint8_t> originalInput_;
    std::vector<uint8_t> writeBytes_;
    bool hasWriteBuffer_ = false;
    NTSTATUS status_ = STATUS_SUCCESS;
    uint32_t information_ = 0;
    FileObject* file_ = nullptr;
    std::unique_ptr<ResourceList> raw_;
    std::unique_ptr<ResourceList> translated_;
};

}  // namespace kernel
