// The single-instance lock: probes of hosts that ask for no exclusive
// instance never see each other, an exclusive holder is seen by every
// probe, and the lock folder passes over runtime folders that cannot serve.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/InstanceLock.h"

using xmivtest::TempDirTest;

namespace {

// Processes that probe at the same moment, round after round, as hosts
// starting together do; answers how many probes saw the lock held.
int ProbesSeeingHeld(const plat::String& name, int processes, int rounds) {
    // Shared lives in one anonymous shared mapping, so every forked child adds to the same counter
    // and meets at the same barrier; a plain variable would be copied into each child at fork.
    struct Shared {
        pthread_barrier_t sync;
        std::atomic<int> held;
    };
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return -1;
    auto* shared = new (memory) Shared;
    shared->held = 0;
    pthread_barrierattr_t attributes;
    pthread_barrierattr_init(&attributes);
    // Without the process-shared attribute the barrier is only defined for threads of one process,
    // and the forked children could not meet at it.
    pthread_barrierattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    // The count is processes, so a round is released only when every child is waiting; the parent
    // never waits at it.
    pthread_barrier_init(&shared->sync, &attributes, static_cast<unsigned>(processes));
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int r = 0; r < rounds; ++r) {
                // Meeting here before each probe makes all children probe at nearly the same
                // moment; 16 processes and 400 rounds give 6400 probes.
                pthread_barrier_wait(&shared->sync);
                if (plat::IsInstanceLockHeld(name)) ++shared->held;
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    bool allEnded = true;
    // A fork failure (pid -1), a failed wait or a non-zero exit makes the answer -1, so a broken
    // child never passes as zero sightings.
    for (const pid_t pid : children) {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            allEnded = false;
    }
    // The counter is read only after every child has been reaped, so no increment is still under
    // way.
    const int held = allEnded ? shared->held.load() : -1;
    pthread_barrier_destroy(&shared->sync);
    munmap(memory, sizeof(Shared));
    return held;
}

class InstanceLock : public TempDirTest {
protected:
    // Clears the folder override and restores XDG_RUNTIME_DIR as it was before the test, including
    // absent.
    void TearDown() override {
        plat::SetInstanceLockFolder(plat::String());
        if (hadRuntime_) setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    void SetRuntime(const std::string& folder) {
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }

    // These run when the fixture is built, before any test changes XDG_RUNTIME_DIR; runtime_
    // copies the text because the getenv pointer may not outlive setenv.
    const char* saved_ = std::getenv("XDG_RUNTIME_DIR");
    bool hadRuntime_ = saved_ != nullptr;
    std::string runtime_ = saved_ != nullptr ? saved_ : "";
};

}  // namespace

TEST_F(InstanceLock, ProbesAtTheSameMomentNeverSeeEachOther) {
    plat::SetInstanceLockFolder(Root());
    EXPECT_EQ(ProbesSeeingHeld(u"PROBED", 16, 400), 0);
}

TEST_F(InstanceLock, AnExclusiveHolderIsSeenByEveryProbe) {
    plat::SetInstanceLockFolder(Root());
    ASSERT_EQ(plat::AcquireInstanceLock(u"HELD"), plat::InstanceLockResult::kAcquired);
    // With this process holding HELD, each of the 8 × 50 = 400 probes must see it.
    EXPECT_EQ(ProbesSeeingHeld(u"HELD", 8, 50), 8 * 50);
    EXPECT_EQ(plat::AcquireInstanceLock(u"HELD"), plat::InstanceLockResult::kHeldElsewhere);
}

TEST_F(InstanceLock, RuntimeFoldersThatCannotServeArePassedOver) {
    ASSERT_EQ(mkdir(Native("private").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Native("open").c_str(), 0777), 0);
    ASSERT_EQ(chmod(Native("open").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Native("foreign").c_str(), 0700), 0);
    Put("file", "");
    const bool root = geteuid() == 0;
    if (root) {
        // Only root may change the owner; without it the foreign case is skipped below.
        ASSERT_EQ(chown(Native("foreign").c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char* name;
        const char* why;  // empty: the folder serves
    };
    // An empty why marks the only folder expected to serve; every other case must be passed over,
    // with its quoted path and reason in problem.
    const Case cases[] = {
        {"private", ""},
        {"missing", "cannot be used"},
        {"file", "is not a folder."},
        {"open", "is open to other users."},
        {"foreign", "belongs to another user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "foreign" && !root) continue;
        SetRuntime(Native(c.name));
        plat::String problem;
        const plat::String folder = plat::InstanceLockFolder(&problem);
        const plat::String given = Path(c.name);
        if (*c.why == 0) {
            EXPECT_EQ(folder, given);
            EXPECT_TRUE(problem.IsEmpty());
            EXPECT_EQ(plat::AcquireInstanceLock(u"CHOSEN"), plat::InstanceLockResult::kAcquired);
            EXPECT_TRUE(Has("private/CHOSEN.lock"));
            continue;
        }
        // Another folder serves; the one passed over is named with why.
        EXPECT_NE(folder, given);
        EXPECT_FALSE(folder.IsEmpty()) << problem.ToUtf8();
        // problem must hold the quoted folder path, a space and the reason, e.g. "<root>/open" is
        // open to other users.
        EXPECT_NE(problem.Find((u"\"" + given + u"\" " + plat::String::FromUtf8(c.why)).View()),
                  -1)
            << problem.ToUtf8();
    }
}
