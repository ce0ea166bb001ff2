// The YKF processor's software and files on the model and the virtual clock: the download line by
// line with its progress and condition checks, the file check at start, the polling cycle, the
// reset, and flashing, storing and restoring with their path rules.
#include <filesystem>

#include "Driver/VELDDrv/detail/LinkFiles.h"
#include "Driver/VELDDrv/tests/YkfFixture.h"
#include "platform/win32/DataRoot.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::YkfModel;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

// Each text goes through CheckSRecordFile, and both the verdict and the reported line are
// compared. Lines count from 1 and an accepted file reports 0, so the wrong checksum behind one
// good record reports 2.
TEST(SRecordFile, EveryLineMustBeAWholeRecord)
{
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        size_t badLine;
    };
    // Several refused texts below keep the sum right so that another rule has to catch them. 0x04
    // + 0xAB = 0xAF has the complement 0x50, so the SX and T1 texts fail on a letter alone. In the
    // length case 0x06 + 0xAB = 0xB1 gives 0x4E: the checksum fits, but six bytes are announced
    // and four follow.
    const std::string good = SRecord('1', {0x10, 0x00, 0xAB});
    const Case cases[] = {
        {"three records", ThreeRecords(), true, 0},
        {"LF only and no final end", SRecord('0', {0, 0}) + "\n" + good, true, 0},
        {"blank lines", "\r\n\n" + good + "\r\n\r\n", true, 0},
        {"empty file", "", true, 0},
        {"wrong checksum", good + "\r\n" + SRecord('1', {0x10, 0x00, 0xAB}, 1) + "\r\n", false, 2},
        {"odd digit count", good.substr(0, good.size() - 1), false, 1},
        {"length too long", "S1060000AB4E", false, 1},
        {"not hex", "S1040000GG00", false, 1},
        {"no type digit", "SX040000AB50", false, 1},
        {"not an S", "T1040000AB50", false, 1},
        {"too short", "S1", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t bad = 0;
        EXPECT_EQ(detail::CheckSRecordFile(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &bad), c.ok);
        EXPECT_EQ(bad, c.badLine);
    }
}

// Builds a file with 0xFF at h, 0x6A at j and the length field behind that mark: low at j + 5,
// then the low 24 bits of field24, lowest byte first. The indexes are not checked, so h and j + 8
// must lie below size.
std::vector<uint8_t> FlashFile(size_t size, size_t h, size_t j, uint32_t field24, uint8_t low)
{
    std::vector<uint8_t> f(size);
    // The remainder never exceeds 250, so the pattern holds no 0xFF. It does hold 0x6A: i = 15
    // gives 15 * 7 + 1 = 106, and the same byte returns at 266 and 517.
    for (size_t i = 0; i < size; ++i)
        f[i] = static_cast<uint8_t>((i * 7 + 1) % 251);
    // Stray marks here would compete with the two set below, so they become 0x11. In a 600-byte
    // file the 0x6A at 517 stays, and the NoMark cases hold only if the search ends before it.
    for (size_t i = 0; i < 512 && i < size; ++i)
        if (f[i] == 0xFF || f[i] == 0x6A)
            f[i] = 0x11;
    f[h] = 0xFF;
    f[j] = 0x6A;
    f[j + 5] = low;
    f[j + 6] = static_cast<uint8_t>(field24);
    f[j + 7] = static_cast<uint8_t>(field24 >> 8);
    f[j + 8] = static_cast<uint8_t>(field24 >> 16);
    return f;
}

TEST(FlashHeader, LayoutAndRefusals)
{
    detail::FlashLayout l;
    auto f = FlashFile(600, 10, 20, 5, 0x1B);
    ASSERT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::Ok);
    EXPECT_EQ(l.headerLength, 10u);
    EXPECT_EQ(l.markIndex, 20u);
    // 0x1B is 27, and the shift drops its three low bits to leave 3, so the field is 5 * 32 + 3 =
    // 163. The payload is one byte longer than the field says, 164.
    EXPECT_EQ(l.payloadField, 5u * 32 + (0x1B >> 3));
    EXPECT_EQ(l.payloadSize, 5u * 32 + 3 + 1);
    // A length beyond the file is cut at its end.
    f = FlashFile(600, 10, 20, 0x10000, 0);
    ASSERT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::Ok);
    // The field asks for over two million bytes. The payload starts at the header length, so 600 -
    // 10 = 590 bytes are left to take.
    EXPECT_EQ(l.payloadSize, 590u);
    // Both marks and the length field are in place here, so the size alone causes the refusal.
    f = FlashFile(511, 10, 20, 1, 0);
    EXPECT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::TooSmall);
    // A 0xFF at index 0 would mean a header of length 0. That counts as no header length, the same
    // answer as for a file without any 0xFF.
    f = FlashFile(600, 0, 20, 1, 0);
    EXPECT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::NoHeaderLength);
    f = FlashFile(600, 10, 20, 1, 0);
    f[10] = 0x12;
    EXPECT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::NoHeaderLength);
    f = FlashFile(600, 10, 20, 1, 0);
    f[20] = 0x12;
    EXPECT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::NoMark);
    // The mark before the header's end does not count.
    f = FlashFile(600, 30, 20, 1, 0);
    EXPECT_EQ(detail::ParseFlashHeader(f.data(), f.size(), l), detail::FlashHeader::NoMark);
    EXPECT_EQ(detail::ReverseBits(0x01), 0x80);
    // 0x6A is 01101010, which reads 01010110 from the other end.
    EXPECT_EQ(detail::ReverseBits(0x6A), 0x56);
}

TEST_F(YkfTest, DownloadSendsEachRecordOnceWithProgress)
{
    StartYkf({});
    const std::vector<std::string> records = {SRecord('0', {0, 0, 'h', 'i'}), SRecord('1', {0x10, 0x00, 1, 2, 3, 4}),
                                              SRecord('9', {0, 0})};
    // During the pause after the download the progress stands at its last value.
    ASSERT_TRUE(PassUntil([&] { return model_->Lines().size() == 3; }));
    EXPECT_EQ(model_->Lines(), records);
    Pass(1000);
    EXPECT_EQ(ykf_->ProcessorState(), 999u);
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_STATUS, {}, 9, &out), STATUS_SUCCESS);
    // The hardware status repeats the processor state in the four bytes from offset 5.
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 5), 999u);
    ASSERT_TRUE(PassUntil([&] { return ykf_->ProcessorState() == 1000; }, 8000));
    const auto ids = EventIds(EventsAfter(0));
    // 0x6007005B reports the finished download and 0xE007005C the broken one, so a clean run logs
    // the first once and the second not at all.
    EXPECT_EQ(Count(ids, 0x6007005B), 1u);
    EXPECT_EQ(Count(ids, 0xE007005C), 0u);
    EXPECT_EQ(model_->Lines().size(), 3u);  // condition 4: nothing more
}

TEST_F(YkfTest, ConditionIsCheckedBetweenLinesFromRevisionTwo)
{
    for (uint32_t revision : {2u, 1u}) {
        SCOPED_TRACE(revision);
        // The model and its fault have to be in place before StartYkf, because the download
        // follows the start without a further request.
        model_ = std::make_shared<YkfModel>();
        YkfModel::Faults faults;
        faults.resetAfterLines = 1;  // the processor falls back after the first line
        model_->SetFaults(faults);
        Options o;
        o.revision = revision;
        StartYkf(o);
        // The revision decides which event ends the wait: 0xE007005C where the fallback is noticed
        // between lines, 0x6007005B where the remaining lines go out regardless.
        ASSERT_TRUE(PassUntil([&] { return EventsAfter(0).size() > 0 && Count(EventIds(EventsAfter(0)), revision == 2 ? 0xE007005C : 0x6007005B) > 0; }, 10'000));
        if (revision == 2) {
            EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::ThreadDownloadSoftware(): Unexpected reset of NIOS occurred!"));
            EXPECT_EQ(model_->Strings().front(), SRecord('0', {0, 0, 'h', 'i'}));
        } else {
            EXPECT_FALSE(Traced("Unexpected reset of NIOS occurred!"));
            // This is a lower bound because the strings may also include traffic that follows the
            // three records.
            EXPECT_GE(model_->Strings().size(), 3u);
        }
        // The open file goes before the bed it belongs to, and the next revision then starts on a
        // fresh one.
        file_.reset();
        bed_.reset();
    }
}

TEST_F(YkfTest, BadRecordRefusesTheFileBeforeAnythingIsSent)
{
    Options o;
    o.software = SRecord('0', {0, 0}) + "\r\n" + SRecord('1', {0x10, 0, 5}, 3) + "\r\n" + SRecord('9', {0, 0}) + "\r\n";
    StartYkf(o);
    Pass(3000);
    EXPECT_TRUE(model_->Strings().empty());
    EXPECT_EQ(Count(EventIds(EventsAfter(0)), 0xE0070068), 1u);
    EXPECT_EQ(ykf_->ProcessorState(), 0u);
    // Nor does a file that cannot be read.
    file_.reset();
    bed_.reset();
    // Dropping the model makes StartYkf set up a new one, so the log examined below belongs to
    // this start.
    model_.reset();
    Options empty;
    empty.software = "";
    StartYkf(empty);
    Pass(3000);
    EXPECT_TRUE(model_->Strings().empty());
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::OnStartDevice(): Cannot open SREC file: \\DosDevices\\C:\\nios.srec"));
}

TEST_F(YkfTest, PollingFillsTheChannelTable)
{
    StartRunning();
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_CHANNEL_STATUS, {}, 2 * 39, &out), STATUS_SUCCESS);
    // Value 15 of channel 1 is changed so that the two channels can be told apart: it must turn up
    // as c1.power and leave c0.power at 15000.
    model_->SetValue(15, 1, 777);
    model_->ClearLogs();
    Pass(2100);
    // A whole cycle: the status text, message 10, then 15, 14 and 16 for each of the two channels.
    std::vector<uint32_t> ids;
    for (const auto& d : model_->Datagrams())
        ids.push_back(d.id);
    const std::vector<uint32_t> cycle = {10, 15, 14, 16, 15, 14, 16};
    // The log was cleared at an arbitrary point of a cycle, so the comparison begins at the first
    // message 10.
    const auto at = std::find(ids.begin(), ids.end(), 10u);
    // This guards the range below: without a message 10, or with a cycle cut short, at + 7 would
    // run past the end.
    ASSERT_GE(ids.end() - at, 7);
    EXPECT_EQ(std::vector<uint32_t>(at, at + 7), cycle);
    const auto strings = model_->Strings();
    EXPECT_NE(std::find(strings.begin(), strings.end(), "R"), strings.end());
    ASSERT_EQ(Ioctl(IOCTL_GET_CHANNEL_STATUS, {}, 2 * 39, &out), STATUS_SUCCESS);
    alignas(4) _ChannelStatus c0, c1;
    codec::Decode(out.data(), c0);
    // The records lie back to back without padding, 39 bytes each, so channel 1 starts at offset
    // 39.
    codec::Decode(out.data() + 39, c1);
    EXPECT_EQ(c0.power, 15000u);
    EXPECT_EQ(c0.powerSet, 14000u);
    EXPECT_EQ(c0.laserSet, 16000u);
    EXPECT_EQ(c1.power, 777u);
    EXPECT_EQ(c1.stable, 1);
    EXPECT_EQ(c1.criticalError, 0);

    // The status text reaches the hardware information, zero-terminated within its 80 bytes.
    model_->SetStatusText(std::string(120, 'x'));
    // The new text is fetched by the polling, so time has to pass before it can be read back.
    Pass(1100);
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_INFO, {}, 135, &out), STATUS_SUCCESS);
    // The text field takes bytes 55 to 134 of the 135. Of the 120 characters 79 are kept, and the
    // terminating zero takes the last byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 55), std::string(79, 'x'));
}

TEST_F(YkfTest, ResetRestartsTheDownload)
{
    StartRunning();
    const size_t lines = model_->Lines().size();
    ASSERT_EQ(lines, 3u);
    ASSERT_EQ(Ioctl(IOCTL_RESET, {}, 0), STATUS_SUCCESS);
    // The state is not looked at right after the reset: on the virtual clock the woken download
    // thread may already have finished again. The second completion event below shows the restart.
    EXPECT_EQ(model_->Resets(), 1u);
    ASSERT_TRUE(PassUntil([&] { return ykf_->ProcessorState() == 1000; }, 20'000));
    EXPECT_EQ(model_->Lines().size(), 3u);  // the reset cleared them, the download sent them again
    // One completion comes from StartRunning and the second from the download after the reset.
    EXPECT_EQ(Count(EventIds(EventsAfter(0)), 0x6007005B), 2u);
}

TEST_F(YkfTest, FlashImageIsSentBitReversed)
{
    StartRunning();
    const auto image = FlashFile(600, 10, 20, 3, 0x08);  // L = 3 * 32 + 1
    WriteDriveFile("C:\\image.bin", std::string(image.begin(), image.end()));
    model_->ClearLogs();
    ASSERT_EQ(Ioctl(IOCTL_FLASH_HARDWARE, WidePath("C:\\image.bin"), 0), STATUS_SUCCESS);
    std::vector<uint8_t> expected;
    // The payload starts at the header length 10 and has L + 1 = 98 bytes. Each byte is mirrored,
    // the order of the bytes is kept.
    for (size_t i = 10; i < 10 + 98; ++i)
        expected.push_back(detail::ReverseBits(image[i]));
    EXPECT_EQ(model_->FlashImage(), expected);
    ASSERT_EQ(Messages(11).size(), 1u);
    EXPECT_EQ(Messages(11)[0].data, U32s({98}));
    const auto pieces = Messages(12);
    ASSERT_EQ(pieces.size(), 2u);
    // Message 11 announces the 98 bytes, message 12 carries them as 79 + 19, and a single message
    // 13 follows.
    EXPECT_EQ(pieces[0].data.size(), 79u);
    EXPECT_EQ(pieces[1].data.size(), 19u);
    EXPECT_EQ(Messages(13).size(), 1u);

    // One file is a byte short of 512, the other has lost its only 0xFF. Both must be refused
    // before message 11 announces a size.
    for (auto bad : {FlashFile(511, 10, 20, 1, 0), [] {
             auto f = FlashFile(600, 10, 20, 1, 0);
             f[10] = 0;
             return f;
         }()}) {
        WriteDriveFile("C:\\bad.bin", std::string(bad.begin(), bad.end()));
        model_->ClearLogs();
        const int64_t before = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_FLASH_HARDWARE, WidePath("C:\\bad.bin"), 0), STATUS_UNSUCCESSFUL);
        EXPECT_TRUE(Messages(11).empty());
        EXPECT_EQ(EventIds(EventsAfter(before))[0], 0xE0070067u);
    }
}

TEST_F(YkfTest, StoreAndRestoreTheNonVolatileData)
{
    StartRunning();
    std::string data;
    // The values 0 to 199 include zero, line ends and bytes above 127, so a file read as text or
    // up to a zero would not match.
    for (int i = 0; i < 200; ++i)
        data.push_back(static_cast<char>(i));
    WriteDriveFile("C:\\nv.dat", data);
    ASSERT_EQ(Ioctl(IOCTL_STORE_NONVOLATILE, WidePath("C:\\nv.dat", true), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->NonVolatile(), std::vector<uint8_t>(data.begin(), data.end()));
    EXPECT_EQ(Messages(19).size(), 1u);
    EXPECT_EQ(Messages(20).size(), 3u);
    EXPECT_EQ(Messages(21).size(), 1u);

    model_->SetNonVolatile(std::vector<uint8_t>(170, 0x5A));
    ASSERT_EQ(Ioctl(IOCTL_RESTORE_NONVOLATILE, WidePath("C:\\restored.dat"), 0), STATUS_SUCCESS);
    EXPECT_EQ(ReadDriveFile("C:\\restored.dat"), std::string(170, 0x5A));

    // Nothing to restore, or a wrong sum: no file made, the old one whole.
    model_->SetNonVolatile({});
    EXPECT_EQ(Ioctl(IOCTL_RESTORE_NONVOLATILE, WidePath("C:\\new.dat"), 0), STATUS_UNSUCCESSFUL);
    EXPECT_FALSE(std::filesystem::exists(win32::ToHostPath("C:\\new.dat").path));
    // A hundred bytes of 1 add up to 100, and the fault makes the model report 101. The target is
    // the existing nv.dat, whose old content must survive the failure.
    model_->SetNonVolatile(std::vector<uint8_t>(100, 1));
    YkfModel::Faults faults;
    faults.wrongRestoreSum = true;
    model_->SetFaults(faults);
    EXPECT_EQ(Ioctl(IOCTL_RESTORE_NONVOLATILE, WidePath("C:\\nv.dat"), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(ReadDriveFile("C:\\nv.dat"), data);
    EXPECT_TRUE(Traced("Invalid checksum or size of data: Checksum received: 101 Checksum calculated: 100"));
}

TEST_F(YkfTest, PathsOutsideTheDrivesAreRefused)
{
    StartRunning();
    // With a real file at the inner path, a restore that slipped through would change its content,
    // which the last line of the test would show.
    WriteDriveFile("C:\\nv.dat", "abc");
    const auto outside = std::filesystem::path(win32::DataRoot()) / "outside.dat";
    struct Case {
        const char* name;
        std::vector<uint8_t> path;
    };
    std::vector<uint8_t> inner = WidePath("C:\\nv.dat");
    // Bytes 2 and 3 are the second 16-bit unit of the path, the colon.
    inner[2] = 0;
    inner[3] = 0;  // a zero unit before the end
    const Case cases[] = {
        {"climbing", WidePath("C:\\..\\..\\x")},
        {"relative", WidePath("..\\x")},
        {"host path", WidePath(outside.string())},
        {"odd length", std::vector<uint8_t>(5, 'a')},
        {"inner zero", inner},
        {"too long", WidePath("C:\\" + std::string(1100, 'a'))},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->ClearLogs();
        const int64_t before = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_RESTORE_NONVOLATILE, c.path, 0), STATUS_INVALID_PARAMETER);
        EXPECT_EQ(Ioctl(IOCTL_STORE_NONVOLATILE, c.path, 0), STATUS_INVALID_PARAMETER);
        // The polling goes on meanwhile; no message of the store or the restore came.
        for (const auto& d : model_->Datagrams())
            EXPECT_TRUE(d.id < 19 || d.id > 24) << d.id;
        EXPECT_EQ(EventIds(EventsAfter(before))[0], 0xE0070005u);
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    // A link inside the drive that leads out is refused as well.
    std::error_code ec;
    std::filesystem::create_directory_symlink(win32::DataRoot(), win32::ToHostPath("C:\\").path / "out", ec);
    // Creating a link can be denied to the account running the test, and this part is then
    // skipped. Where the link exists, C:\out\x.dat would land directly in the data root.
    if (!ec) {
        EXPECT_EQ(Ioctl(IOCTL_RESTORE_NONVOLATILE, WidePath("C:\\out\\x.dat"), 0), STATUS_INVALID_PARAMETER);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(win32::DataRoot()) / "x.dat"));
    }
    EXPECT_EQ(ReadDriveFile("C:\\nv.dat"), "abc");
}

}  // namespace
}  // namespace velddrv_test
