// A folder of a test's own under the system's temporary folder; the test removes it when done.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// Makes "<temporary folder>/<prefix>-XXXXXX" and sets folder to it; fails the test when it cannot.
inline void make_test_folder(const char* prefix, std::filesystem::path& folder) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << std::strerror(errno);
    folder = pattern;
}
