#pragma once
// Shared helpers for the test programs: a temporary data folder per test and quiet logging.

#include <unistd.h>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/debug.h"
#include "platform/store/data_folder.h"

namespace testing_support {

// Points the persistent data folder at a fresh temporary folder for the life of the object and
// the resources at the shipped ones (or a given folder).
class TempDataFolder {
  public:
    TempDataFolder() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
        for (char& c : name)
            if (c == '/') c = '_';
        // The user's id too: a folder another user's run left under the same process id must
        // not stand in the way.
        path_ = std::filesystem::temp_directory_path() /
                ("velunor-tests-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid())) /
                name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        platform::SetPersistentDataPath(path_.string());
        platform::SetDataPath(VELUNOR_SOURCE_RESOURCE_DIR);
        platform::Debug::SetEcho(false);
        platform::Debug::ClearLog();
    }
    ~TempDataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::remove(path_.parent_path(), ec);  // only goes once it is empty
    }
    std::string path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support
