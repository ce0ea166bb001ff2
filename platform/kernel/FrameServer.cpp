/*
 * Translates client requests into kernel calls and packs the results into answers. Open stores the
 * file under its id, and later control, write and close requests find it by that id in the
 * server's own map, so one server cannot reach another's files. Failures travel in the answer's
 * status. The map has no lock of its own, which is why the in-process transport serialises its
 * calls.
 */
#include "platform/kernel/FrameServer.h"

#include <cstring>
#include <string>

namespace kernel {

using setupapi::FrameAnswer;
using setupapi::FrameKind;
using setupapi::FrameRequest;

FrameAnswer FrameServer::Serve(const FrameRequest& request)
{
    FrameAnswer answer;
    switch (request.kind) {
    case FrameKind::ListInterfaces: {
        if (request.input.size() != sizeof(GUID)) {
            answer.status = STATUS_INVALID_PARAMETER;
            break;
        }
        GUID guid;
        // The GUID arrives as 16 bytes with its first three fields little-endian, so they are read
        // one by one whatever the host's byte order.
        guid.Data1 = win32::ReadLittleEndian<uint32_t>(request.input.data());
        guid.Data2 = win32::ReadLittleEndian<uint16_t>(request.input.data() + 4);
        guid.Data3 = win32::ReadLittleEndian<uint16_t>(request.input.data() + 6);
        std::memcpy(guid.Data4, request.input.data() + 8, 8);
        for (const std::string& path : kernel_.DeviceInterfaces(guid)) {
            answer.output.insert(answer.output.end(), path.begin(), path.end());
            // A zero byte ends each path: two paths of 50 characters give 102 bytes. With no match
            // the output stays empty.
            answer.output.push_back(0);
        }
        answer.information = static_cast<uint32_t>(answer.output.size());
        break;
    }
    case FrameKind::Open: {
        std::shared_ptr<FileObject> file;
        const std::string path(request.input.begin(), request.input.end());
        answer.status = kernel_.Open(path, &file);
        if (NT_SUCCESS(answer.status)) {
            answer.information = file->Id();
            files_[file->Id()] = std::move(file);
        }
        break;
    }
    case FrameKind::Close: {
        auto it = files_.find(request.file);
        if (it == files_.end()) {
            answer.status = STATUS_INVALID_PARAMETER;
            break;
        }
        answer.status = kernel_.CloseFile(*it->second);
        // The id is dropped whatever status the close returned, so a second close gets
        // STATUS_INVALID_PARAMETER.
        files_.erase(it);
        break;
    }
    case FrameKind::DeviceControl:
    case FrameKind::Write: {
        auto it = files_.find(request.file);
        if (it == files_.end()) {
            answer.status = STATUS_INVALID_PARAMETER;
            break;
        }
        const uint8_t* input = request.input.empty() ? nullptr : request.input.data();
        const uint32_t inputLength = static_cast<uint32_t>(request.input.size());
        if (request.kind == FrameKind::Write) {
            answer.status = kernel_.WriteFile(*it->second, input, inputLength, &answer.information);
        } else {
            answer.output.assign(request.outputLength, 0);
            answer.status = kernel_.DeviceIoControl(*it->second, request.code, input, inputLength,
                                                    answer.output.data(), request.outputLength, &answer.information);
            // The kernel caps the count at outputLength, so this only shrinks the zero-filled
            // buffer to the bytes returned.
            answer.output.resize(answer.information);
        }
        break;
    }
    case FrameKind::Restart: {
        std::string id(request.input.begin(), request.input.end());
        const std::string owner = kernel_.InstanceOfInterface(id);
        // The client may name an interface path or an instance id; text that matches no interface
        // is tried as an instance id.
        answer.status = kernel_.RestartInstance(owner.empty() ? id : owner);
        break;
    }
    default: answer.status = STATUS_INVALID_PARAMETER; break;
    }
    return answer;
}

void FrameServer::CloseAll()
{
    for (auto& [id, file] : files_)
        kernel_.CloseFile(*file);
    // Emptying the map lets the destructor call this again after an explicit call without closing
    // a file twice.
    files_.clear();
}

bool InProcessTransport::Call(const FrameRequest& request, FrameAnswer& answer)
{
    std::lock_guard lock(mutex_);
    answer = server_.Serve(request);
    // The call itself cannot fail in process; the request's own failure is in answer.status.
    return true;
}

}  // namespace kernel
