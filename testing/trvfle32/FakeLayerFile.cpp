/*
 * Serves a scripted layer file to code that asks the installed provider for a reader. Creating a
 * FakeLayerFile installs it and destroying it puts the previous provider back; in between,
 * CreateLayerFile hands out Instance objects that keep no state of their own. Each call on one is
 * logged in the owner and answered from the owner's script, so several readers see the same data
 * and one current screen. The owner must outlive them.
 */
#include "testing/trvfle32/FakeLayerFile.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/ByteOrder.h"

namespace testing_support {

namespace {

class Instance final : public ILayerFile {
public:
    explicit Instance(FakeLayerFile& owner) : m_owner(owner) {}

    int Open(const char* fileName, int) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kOpen});
        m_owner.openedName = fileName != nullptr ? fileName : "";
        return m_owner.Result(FakeLayerFile::Op::kOpen);
    }
    int Close() override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kClose});
        return m_owner.Result(FakeLayerFile::Op::kClose);
    }
    // An unknown screen still returns the scripted result, but the caller's record is left
    // untouched.
    int ReadHeader(int screen, BYTE* record, CBuffer*) override
    {
        FakeLayerFile::Screen* s = m_owner.ScreenAt(screen);
        m_owner.calls.push_back({FakeLayerFile::Op::kReadHeader, screen, 0, s != nullptr ? s->kind : -1});
        const int result = m_owner.Result(FakeLayerFile::Op::kReadHeader);
        if (result && s != nullptr) {
            // The kind last set for the screen picks the bytes; without an entry for it the common
            // record is read.
            auto byKind = s->recordByKind.find(s->kind);
            const std::vector<uint8_t>& bytes = byKind != s->recordByKind.end() ? byKind->second : s->record;
            std::memcpy(record, bytes.data(), std::min(bytes.size(), FakeLayerFile::kRecordBytes));
        }
        return result;
    }
    int WriteHeader(int screen, const BYTE* record) override
    {
        FakeLayerFile::Screen* s = m_owner.ScreenAt(screen);
        m_owner.calls.push_back({FakeLayerFile::Op::kWriteHeader, screen, 0, s != nullptr ? s->kind : -1});
        const int result = m_owner.Result(FakeLayerFile::Op::kWriteHeader);
        // Replaces the common record only, so a kind with its own entry in recordByKind goes on
        // reading that entry.
        if (result && s != nullptr)
            s->record.assign(record, record + FakeLayerFile::kRecordBytes);
        return result;
    }
    int GetRowLength(int screen, DWORD row, DWORD* length) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kRowLength, screen, row});
        FakeLayerFile::Screen* s = m_owner.ScreenAt(screen);
        *length = s != nullptr && row < s->rows.size() ? static_cast<DWORD>(s->rows[row].size()) : 0;
        return m_owner.Result(FakeLayerFile::Op::kRowLength);
    }
    int ReadRow(int screen, DWORD row, BYTE** data, DWORD* length) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kReadRow, screen, row});
        const int result = m_owner.Result(FakeLayerFile::Op::kReadRow);
        FakeLayerFile::Screen* s = m_owner.ScreenAt(screen);
        if (!result)
            return result;
        // A missing screen or row answers 0 whatever result is set, and data and length stay as
        // they were.
        if (s == nullptr || row >= s->rows.size())
            return 0;
        std::vector<uint8_t>& bytes = s->rows[row];
        if (m_owner.deliverOwnRows) {
            *data = bytes.data();
        } else if (!bytes.empty()) {
            // The copy is capped by the 32-bit value at offset 4 of the record, while length
            // reports the full row: with 100 there and a 120-byte row, 100 bytes are copied and
            // length is 120.
            const DWORD pixels = win32::ReadLittleEndian<DWORD>(s->record.data() + 4);
            std::memcpy(*data, bytes.data(), std::min<size_t>(bytes.size(), pixels));
        }
        *length = static_cast<DWORD>(bytes.size());
        return result;
    }
    int GetScreenCount() override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kScreenCount});
        const int set = m_owner.Result(FakeLayerFile::Op::kScreenCount);
        // A result of 1 counts as not set: with two screens the answer is 2, and after
        // SetResult(kScreenCount, 0) it is 0.
        return set != 1 ? set : static_cast<int>(m_owner.screens.size());
    }
    const char* GetScreenName(int screen) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kScreenName, screen});
        FakeLayerFile::Screen* s = m_owner.ScreenAt(screen);
        return s != nullptr ? s->name.c_str() : nullptr;
    }
    void Release() override
    {
        // Logged first, since m_owner goes with the object. The object must come from new and must
        // not be used afterwards.
        m_owner.calls.push_back({FakeLayerFile::Op::kRelease});
        delete this;
    }
    int SetParameterKind(int screen, int kind) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kSetKind, screen, 0, kind});
        // The kind changes even when the scripted result is 0, unlike the current screen in
        // SelectScreen.
        if (FakeLayerFile::Screen* s = m_owner.ScreenAt(screen))
            s->kind = kind;
        return m_owner.Result(FakeLayerFile::Op::kSetKind);
    }
    int GetCurrentScreen() override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kCurrentScreen});
        return m_owner.currentScreen;
    }
    int SelectScreen(int screen) override
    {
        m_owner.calls.push_back({FakeLayerFile::Op::kSelectScreen, screen});
        const int result = m_owner.Result(FakeLayerFile::Op::kSelectScreen);
        if (result)
            m_owner.currentScreen = screen;
        return result;
    }

private:
    FakeLayerFile& m_owner;
};

}  // namespace

FakeLayerFile::FakeLayerFile() : m_previous(ombrawrp::InstallLayerFileProvider(this)) {}

// Fakes whose lifetimes overlap must end in reverse order, or the wrong provider is put back.
FakeLayerFile::~FakeLayerFile() { ombrawrp::InstallLayerFileProvider(m_previous); }

ILayerFile* FakeLayerFile::CreateLayerFile() { return new Instance(*this); }

int FakeLayerFile::Result(Op op) const
{
    auto found = m_results.find(op);
    return found != m_results.end() ? found->second : 1;
}

size_t FakeLayerFile::Count(Op op) const
{
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
}

// Screens count from 1: with two of them, 1 and 2 give entries 0 and 1, and 0 or 3 gives null.
// Resizing screens can invalidate the pointer.
FakeLayerFile::Screen* FakeLayerFile::ScreenAt(int screen)
{
    return screen >= 1 && static_cast<size_t>(screen) <= screens.size() ? &screens[static_cast<size_t>(screen) - 1]
                                                                         : nullptr;
}

std::vector<uint8_t> LayerFuzzInput(const std::vector<uint8_t>& record, uint8_t screens, bool ownRows,
                                    const std::vector<uint16_t>& rowLengths)
{
    std::vector<uint8_t> b(record);
    // Pads a short record with zeros or cuts a long one, so the screen count is at offset 2022,
    // the row flag at 2023 and the lengths start at 2024.
    b.resize(FakeLayerFile::kRecordBytes, 0);
    b.push_back(screens);
    b.push_back(ownRows ? 1 : 0);
    for (uint16_t length : rowLengths) {
        b.push_back(static_cast<uint8_t>(length));
        b.push_back(static_cast<uint8_t>(length >> 8));
    }
    return b;
}

}  // namespace testing_support
