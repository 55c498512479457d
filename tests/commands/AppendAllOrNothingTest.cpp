// Command 151 with the append flag (16) is all or nothing: an append that
// cannot be written whole (a full disk, a failing write or flush) answers
// the write-failure code and leaves the file exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalUsers.h"
#include "TempDir.h"
#include "commands/FileCommands.h"
#include "foundation/FatalError.h"
#include "foundation/TextBuffer.h"
#include "platform/File.h"
#include "tests/commands/CommandTestSupport.h"

namespace {

using cmdtest::Int;
using cmdtest::Str;
using Op = plat::FaultInjectingFileSystem::Op;

class AppendAllOrNothingTest : public cmdtest::DispatcherTest {
protected:
    void SetUp() override { ASSERT_TRUE(temp.Made()); }

    // Appends n bytes to the file with 151 and flags 16; the result code.
    int32_t Append(const std::string& path, size_t n) {
        mivObject mem;
        mem.Set(mivCreate::MEM, mivValue(0));
        const std::string bytes(n, 'x');
        mem.GetTextBuffer()->AppendBytes(bytes.data(), static_cast<uint32_t>(n));
        Push(mem, Str(plat::String::FromUtf8(path).ToStd()), Int(16));
        return static_cast<int32_t>(Run(151));
    }

    xmivtest::TempDir temp;
};

TEST_F(AppendAllOrNothingTest, AFailedAppendLeavesThePreviousContent) {
    using Fault = plat::FaultInjectingFileSystem::Fault;
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        uint64_t disk;  // bytes the disk takes (0: no limit)
    };
    const Case cases[] = {
        // Part of the data fits; no room is left behind it.
        {"disk full", {}, 3000},
        // Part of the data fits and the free space cannot be asked.
        {"disk full, free space unknown",
         {{Op::Write, plat::ERROR_DISK_FULL, 0, 1, {}, 1500}, {Op::FreeSpace, plat::ERROR_GEN_FAILURE, 0, 1, {}}},
         0},
        // The write fails for another reason after some bytes.
        {"write fault", {{Op::Write, plat::ERROR_WRITE_FAULT, 0, 1, {}, 700}}, 0},
        // Everything is written but cannot be made durable.
        {"flush fails", {{Op::Flush, plat::ERROR_WRITE_FAULT, 0, 1, {}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.Put("log.txt", "previous\n");
        plat::FaultInjectingFileSystem faults;
        for (const Fault& f : c.faults) faults.AddFault(f);
        if (c.disk != 0) faults.SetDiskSpace(c.disk);
        {
            plat::ScopedFileSystem scope(&faults);
            EXPECT_EQ(Append(temp.Native("log.txt"), 10000), qelErrFileWrite);
        }
        EXPECT_FALSE(mivLastFileErrorText.IsEmpty());
        EXPECT_EQ(temp.Get("log.txt"), "previous\n");
        EXPECT_EQ(Depth(), 0);
    }
    // An append that fits still works.
    EXPECT_EQ(Append(temp.Native("log.txt"), 3), 0);
    EXPECT_EQ(temp.Get("log.txt"), "previous\nxxx");
}

TEST_F(AppendAllOrNothingTest, OnARealFullDisk) {
    xmivtest::SmallDisk disk(temp.Native("disk"), "64k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    temp.Put("disk/log.txt", "previous\n");
    // 8 KiB stay free: part of a 32 KiB append fits.
    ASSERT_TRUE(disk.Fill("filler", 8192));
    EXPECT_EQ(Append(temp.Native("disk/log.txt"), 32768), qelErrFileWrite);
    EXPECT_EQ(temp.Get("disk/log.txt"), "previous\n");
    EXPECT_EQ(Append(temp.Native("disk/log.txt"), 100), 0);
    EXPECT_EQ(temp.Get("disk/log.txt"), "previous\n" + std::string(100, 'x'));
}

}  // namespace
