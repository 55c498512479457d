// Saves and copies in folders that other users may write (such as /tmp):
// a link another user planted is not followed, nothing planted under a
// known name receives the content, and the temporary file never shows the
// content with wider permissions than the file it replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LocalUsers.h"
#include "TempDir.h"
#include "foundation/BufferedFile.h"
#include "foundation/FatalError.h"
#include "platform/File.h"

namespace {

using plat::String;

void SetContent(qelByteBuffer& b, const std::string& text) {
    b.SetLength(0);
    b.AppendBytes(text.data(), static_cast<uint32_t>(text.size()));
}

// SafeSave of text to a path: its result.
int32_t Save(const std::string& path, const std::string& text) {
    qelBufferedFile f;
    SetContent(f, text);
    f.outputPath = String::FromUtf8(path);
    const int32_t code = f.SafeSave(false, false);
    f.CloseOutput();
    return code;
}

// CopyFile of source to destination: 0, or the code of the error raised.
int32_t Copy(const std::string& destination, const std::string& source) {
    try {
        qelBufferedFile f;
        return f.CopyFile(String::FromUtf8(destination), String::FromUtf8(source), false) ? 0
                                                                                          : -1;
    } catch (qelFatalError* err) {
        const int32_t code = err->code;
        err->Delete();
        return code;
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TemporaryFileTest : public xmivtest::TempDirTest {
protected:
    std::vector<std::string> NamesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Native(folder)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Tests with a second user: they need the superuser.
class SharedFolderSaveTest : public TemporaryFileTest {
protected:
    void SetUp() override {
        TemporaryFileTest::SetUp();
        std::string why;
        if (!xmivtest::GetPlanter(&planter_, &why)) GTEST_SKIP() << why;
        // Other users reach the folders inside.
        ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
    }

    xmivtest::LocalUser planter_;
};

TEST_F(SharedFolderSaveTest, ALinkIsFollowedOnlyWhenItsOwnerMayLeadTheWrite) {
    const xmivtest::LocalUser me{::geteuid(), ::getegid()};
    struct Case {
        const char* name;
        mode_t folderMode;       // of the folder holding the link
        bool folderOfPlanter;    // the folder belongs to the planter
        bool linkOfPlanter;      // the link belongs to the planter (else to the user)
        bool followed;
    };
    const Case cases[] = {
        // The attack: another user's link in a folder like /tmp.
        {"planted in a shared folder", 01777, false, true, false},
        // The user's own link there works as before.
        {"own link in a shared folder", 01777, false, false, true},
        // The folder's owner may lead writes from links in it.
        {"link of the folder's owner", 01777, true, true, true},
        // Without the sticky bit, anyone could replace the link anyway.
        {"not sticky", 0777, false, true, true},
        // A folder that only its owner writes.
        {"private folder", 0755, false, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "f" + std::to_string(++n);
        ASSERT_EQ(::mkdir(Native(folder).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Native(folder).c_str(), c.folderMode), 0);
        if (c.folderOfPlanter) {
            ASSERT_EQ(::chown(Native(folder).c_str(), planter_.uid, planter_.gid), 0);
        }
        const std::string victim = Native("victim" + std::to_string(n) + ".txt");
        Put("victim" + std::to_string(n) + ".txt", "precious");
        Put("source.txt", "copied");
        const std::string link = Native(folder + "/out.txt");
        ASSERT_TRUE(xmivtest::PlantLink(victim, link, c.linkOfPlanter ? planter_ : me));

        const int32_t saved = Save(link, "saved");
        if (c.followed) {
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(ReadAll(victim), "saved");
            EXPECT_EQ(Copy(link, Native("source.txt")), 0);
            EXPECT_EQ(ReadAll(victim), "copied");
        } else {
            EXPECT_EQ(saved, qelErrFileOpen);
            EXPECT_EQ(Copy(link, Native("source.txt")), qelErrFileOpen);
            EXPECT_EQ(ReadAll(victim), "precious");
        }
        // The link stays a link, and nothing else was made beside it.
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"out.txt"});
    }
}

TEST_F(SharedFolderSaveTest, ARefusedLinkStopsTheSaveBeforeItsBackup) {
    ASSERT_TRUE(xmivtest::MakeSharedFolder(Native("tmp")));
    Put("victim.txt", "precious");
    ASSERT_TRUE(xmivtest::PlantLink(Native("victim.txt"), Native("tmp/out.txt"), planter_));
    qelBufferedFile f;
    SetContent(f, "saved");
    f.outputPath = Path("tmp/out.txt");
    EXPECT_EQ(f.SafeSave(true, false), qelErrFileOpen);
    EXPECT_EQ(Get("victim.txt"), "precious");
    EXPECT_EQ(NamesIn("tmp"), std::vector<std::string>{"out.txt"});
}

// The user saving is an ordinary user here, so that the sticky folder
// protects the planter's files from them as it does on a shared machine.
TEST_F(SharedFolderSaveTest, NothingPlantedUnderTheTemporaryNameReceivesTheContent) {
    xmivtest::LocalUser victim;
    std::string why;
    if (!xmivtest::GetVictim(&victim, &why)) GTEST_SKIP() << why;
    struct Case {
        const char* name;
        mode_t plantedMode;
    };
    const Case cases[] = {
        // A file everyone may write: the old fixed name would have been
        // opened and filled with the user's content.
        {"open to all", 0666},
        // A file left read-only: it would have stopped every save.
        {"read-only", 0444},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "tmp" + std::to_string(++n);
        ASSERT_TRUE(xmivtest::MakeSharedFolder(Native(folder)));
        const std::string planted = Native(folder + "/out.txt.~temp");
        Put(folder + "/out.txt.~temp", "");
        ASSERT_EQ(::chown(planted.c_str(), planter_.uid, planter_.gid), 0);
        ASSERT_EQ(::chmod(planted.c_str(), c.plantedMode), 0);
        const std::string target = Native(folder + "/out.txt");

        // A new file, then a second save over it.
        EXPECT_EQ(xmivtest::RunAsUser(victim, [&] { return Save(target, "secret one"); }), 0);
        EXPECT_EQ(xmivtest::RunAsUser(victim, [&] { return Save(target, "secret two"); }), 0);
        EXPECT_EQ(Get(folder + "/out.txt"), "secret two");
        EXPECT_EQ(Get(folder + "/out.txt.~temp"), "");
        EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"out.txt", "out.txt.~temp"}));
    }
}

TEST_F(TemporaryFileTest, AKilledRunsTemporaryFileOfTheUsersOwnIsClearedAway) {
    // The fixed name of earlier versions, left read-only by a killed run.
    Put("out.txt", "old");
    Put("out.txt.~temp", "stale");
    ASSERT_EQ(::chmod(Native("out.txt.~temp").c_str(), 0444), 0);
    // A temporary file of this version's kind, left the same way.
    Put("out.txt.~tempAbC123", "stale");
    EXPECT_EQ(Save(Native("out.txt"), "new"), 0);
    EXPECT_EQ(Get("out.txt"), "new");
    EXPECT_FALSE(Has("out.txt.~temp"));
    EXPECT_EQ(Get("out.txt.~tempAbC123"), "stale");
}

// Records the permission bits of each file when it is first written.
class ModeRecorder : public plat::FaultInjectingFileSystem {
public:
    uint32_t Write(Handle handle, const void* buffer, uint64_t count,
                   uint64_t* written) override {
        struct stat st;
        if (::fstat(static_cast<int>(handle), &st) == 0) modes.push_back(st.st_mode & 07777);
        return FaultInjectingFileSystem::Write(handle, buffer, count, written);
    }
    std::vector<uint32_t> modes;
};

TEST_F(TemporaryFileTest, TheTemporaryFileNeverHasWiderPermissionsThanTheTarget) {
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        mode_t target;          // 0: no file yet
        bool failPermissions;   // setting permissions by name fails
        uint32_t expected;
    };
    const Case cases[] = {
        {"private file", 0600, false, 0600},
        {"private file, permissions not settable", 0600, true, 0600},
        {"group may read", 0640, false, 0640},
        {"wider than the mask", 0666, false, 0666},
        {"new file: the mask's default", 0, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(Native("f.txt").c_str());
        if (c.target != 0) {
            Put("f.txt", "old");
            ASSERT_EQ(::chmod(Native("f.txt").c_str(), c.target), 0);
        }
        ModeRecorder recorder;
        if (c.failPermissions)
            recorder.AddFault({plat::FaultInjectingFileSystem::Op::SetPermissions,
                               plat::ERROR_ACCESS_DENIED, 0, -1, {}});
        {
            plat::ScopedFileSystem scope(&recorder);
            EXPECT_EQ(Save(Native("f.txt"), "new"), 0);
        }
        ASSERT_EQ(recorder.modes.size(), 1u);
        EXPECT_EQ(recorder.modes[0], c.expected) << std::oct << recorder.modes[0];
        struct stat st;
        ASSERT_EQ(::stat(Native("f.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(Get("f.txt"), "new");
    }
    ::umask(mask);
}

}  // namespace
