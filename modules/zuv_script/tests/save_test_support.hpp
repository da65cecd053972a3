/*
 * Gives a test a temporary folder, scoped changes to environment variables, and helpers that read
 * or write a whole file as bytes. The folder and the variable changes are undone by destructors,
 * so a test holds them as locals, and the cleanup also runs when a failed ASSERT leaves the test
 * early.
 */
#pragma once
// A scratch folder and environment overrides for the save-data tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace zuv_script::save::testing {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zuv_save_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // With ec a failed removal is reported there instead of thrown, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Sets (or, with none, unsets) an environment variable for one scope.
class EnvOverride {
  public:
    EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change below, since setenv may replace the memory that
        // getenv points to.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

  private:
    // Only the pointer is kept and the destructor uses it again, so the text must outlive this
    // object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // No value means the file could not be opened; an empty file gives an empty string, so a test
    // can tell the two apart.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace zuv_script::save::testing
