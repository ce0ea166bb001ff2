/*
 * Builds the packets that travel down a stack and keeps their buffers, result and start resources.
 * Each packet owns copies of what the caller passed in, so the caller's memory is not touched
 * after building.
 */
#include "platform/kernel/Request.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/Faults.h"

namespace kernel {

Request::Request(uint8_t major, uint8_t minor) : major_(major), minor_(minor) {}

std::unique_ptr<Request> Request::DeviceControl(uint32_t code, bool internal, const void* input,
                                                uint32_t inputLength, uint32_t outputLength)
{
    if (FaultFires(Fault::RequestBuilding))
        return nullptr;
    auto request = std::make_unique<Request>(internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL);
    request->code_ = code;
    // A null input counts as length 0, whatever length was given, so nothing is copied from it.
    request->inputLength_ = input ? inputLength : 0;
    request->outputLength_ = outputLength;
    // Input and output share this buffer: 4 bytes in and 16 out give 16 bytes, the input first and
    // 12 zeros after it. A device writing output overwrites the input, hence the separate copy
    // below.
    request->systemBuffer_.assign(std::max(request->inputLength_, outputLength), 0);
    if (request->inputLength_ != 0) {
        std::memcpy(request->systemBuffer_.data(), input, request->inputLength_);
        request->originalInput_.assign(static_cast<const uint8_t*>(input),
                                       static_cast<const uint8_t*>(input) + request->inputLength_);
    }
    return request;
}

std::unique_ptr<Request> Request::Write(const void* bytes, uint32_t length)
{
    auto request = std::make_unique<Request>(IRP_MJ_WRITE);
    // Kept apart from the bytes, as an empty vector alone could not tell a null buffer from a
    // write of length 0.
    request->hasWriteBuffer_ = bytes != nullptr;
    if (bytes)
        request->writeBytes_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    return request;
}

void* Request::MapUserBuffer()
{
    // The fault is consulted only when there is a buffer to map.
    if (!hasWriteBuffer_ || FaultFires(Fault::BufferMapping))
        return nullptr;
    return writeBytes_.data();
}

NTSTATUS Request::Complete(NTSTATUS status, uint32_t information)
{
    status_ = status;
    information_ = information;
    return status;
}

void Request::SetResources(const ResourceList& raw, const ResourceList& translated)
{
    // New copies replace the old ones, so pointers obtained earlier from RawResources or
    // TranslatedResources become invalid.
    raw_ = std::make_unique<ResourceList>(raw);
    translated_ = std::make_unique<ResourceList>(translated);
}

void Request::ClearResources()
{
    raw_.reset();
    translated_.reset();
}

}  // namespace kernel
