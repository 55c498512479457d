// Files that must be new (the temporary files of saves): never an existing
// file, never through a link, names no one can foresee, and permission
// bits set at creation; and files compared by identity, not by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "TempDir.h"
#include "platform/Errors.h"
#include "platform/File.h"

namespace {

using plat::File;
using plat::FileSystem;
using plat::String;

using NewFileTest = xmivtest::TempDirTest;

uint32_t CreateNew(const String& path, uint32_t permissions) {
    FileSystem::Handle h = FileSystem::kNoHandle;
    const uint32_t e = plat::Files().Open(path, FileSystem::Access::Write,
                                          FileSystem::Disposition::CreateNew, permissions, &h);
    if (e == 0) plat::Files().Close(h);
    return e;
}

TEST_F(NewFileTest, ANewFileIsNeverAnExistingOneNorALinksTarget) {
    Put("existing", "keep");
    ASSERT_EQ(::symlink(Native("existing").c_str(), Native("link").c_str()), 0);
    ASSERT_EQ(::symlink(Native("absent").c_str(), Native("dangling").c_str()), 0);
    EXPECT_EQ(CreateNew(Path("existing"), 0666), plat::ERROR_FILE_EXISTS);
    EXPECT_EQ(CreateNew(Path("link"), 0666), plat::ERROR_FILE_EXISTS);
    EXPECT_EQ(CreateNew(Path("dangling"), 0666), plat::ERROR_FILE_EXISTS);
    EXPECT_EQ(Get("existing"), "keep");
    EXPECT_FALSE(Has("absent"));

    // Exact permission bits, whatever the file-creation mask.
    const mode_t mask = ::umask(077);
    EXPECT_EQ(CreateNew(Path("exact"), 0644 | FileSystem::kExactPermissions), 0u);
    EXPECT_EQ(CreateNew(Path("masked"), 0644), 0u);
    ::umask(mask);
    EXPECT_EQ(plat::GetFilePermissions(Path("exact")), 0644u);
    EXPECT_EQ(plat::GetFilePermissions(Path("masked")), 0600u);
}

TEST_F(NewFileTest, UniqueNamesAreNewEachTime) {
    std::set<std::u16string> names;
    for (int i = 0; i < 20; ++i) {
        File f;
        String made;
        ASSERT_TRUE(f.CreateUnique(Path("t.~temp"), File::modeWrite, 0600, &made));
        EXPECT_TRUE(f.IsOpen());
        EXPECT_EQ(made.Left(Path("t.~temp").GetLength()), Path("t.~temp"));
        EXPECT_EQ(made.GetLength(), Path("t.~temp").GetLength() + 6);
        names.insert(made.ToStd());
    }
    EXPECT_EQ(names.size(), 20u);
    // A folder that cannot take new files fails at once with its reason.
    File f;
    plat::FileError err;
    String made;
    EXPECT_FALSE(f.CreateUnique(Path("missing/t.~temp"), File::modeWrite, 0600, &made, &err));
    EXPECT_EQ(err.GetOsError(), plat::ERROR_PATH_NOT_FOUND);
}

TEST_F(NewFileTest, SameFileByIdentity) {
    Put("a", "x");
    Put("b", "x");
    ASSERT_EQ(::symlink("a", Native("soft").c_str()), 0);
    ASSERT_EQ(::link(Native("a").c_str(), Native("hard").c_str()), 0);
    EXPECT_TRUE(plat::IsSameFile(Path("a"), Path("soft")));
    EXPECT_TRUE(plat::IsSameFile(Path("hard"), Path("soft")));
    EXPECT_TRUE(plat::IsSameFile(Path("a"), Path("./a")));
    EXPECT_FALSE(plat::IsSameFile(Path("a"), Path("b")));
    EXPECT_FALSE(plat::IsSameFile(Path("a"), Path("missing")));
    EXPECT_FALSE(plat::IsSameFile(Path("missing"), Path("missing")));
}

}  // namespace
