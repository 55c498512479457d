// A fresh temporary folder for tests, and a fixture that gives each test one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/String.h"

namespace xmivtest {

// A new folder under $TMPDIR (else /tmp), removed with everything in it when
// the object goes. Dir() is empty when the folder could not be made.
class TempDir {
public:
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/xmiv-test-XXXXXX";
        if (::mkdtemp(templ.data()) != nullptr) dir_ = templ;
    }
    ~TempDir() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Made() const { return !dir_.empty(); }
    // The folder as a native (UTF-8) path and as the system's string.
    const std::string& Dir() const { return dir_; }
    plat::String Root() const { return plat::String::FromUtf8(dir_); }
    // A name inside the folder.
    std::string Native(const std::string& name) const { return dir_ + "/" + name; }
    plat::String Path(const std::string& name) const {
        return plat::String::FromUtf8(Native(name));
    }
    // Writes and reads a file's bytes.
    void Put(const std::string& name, const std::string& content) const {
        std::ofstream(Native(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(Native(name)); }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string dir_;
};

// A fresh folder per test, removed afterwards, with the folder's helpers.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.Made()) << "cannot make a temporary folder"; }

    const std::string& Dir() const { return temp_.Dir(); }
    plat::String Root() const { return temp_.Root(); }
    std::string Native(const std::string& name) const { return temp_.Native(name); }
    plat::String Path(const std::string& name) const { return temp_.Path(name); }
    void Put(const std::string& name, const std::string& content) const {
        temp_.Put(name, content);
    }
    std::string Get(const std::string& name) const { return temp_.Get(name); }
    bool Has(const std::string& name) const { return temp_.Has(name); }
    std::vector<std::string> Names() const { return temp_.Names(); }

    TempDir temp_;
};

}  // namespace xmivtest
