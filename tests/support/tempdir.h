// A fresh temporary directory made the working directory for one test; the
// previous working directory is restored and the directory removed afterwards.
// Used by tests of files the program reads or writes in its working directory
// (vexlor.ini, log files).
#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

// Makes a new, empty directory named <prefix>XXXXXX in the system's
// temporary folder (/tmp; on Windows the user's temporary folder, with
// forward slashes) and returns its path, or an empty text on failure.
inline std::string makeTempDirectory(const std::string& prefix) {
#ifdef _WIN32
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return "";
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / (prefix + std::to_string(entropy() % 1000000000u));
        if (std::filesystem::create_directory(candidate, error)) return candidate.generic_string();
    }
    return "";
#else
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
#endif
}

class TempWorkDir {
public:
    TempWorkDir() {
        path_ = makeTempDirectory("vexlor_test_");
        previous_ = std::filesystem::current_path();
        if (!path_.empty()) std::filesystem::current_path(path_);
    }
    ~TempWorkDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Writes a file in the directory, bytes exactly as given.
    void writeFile(const std::string& name, const std::string& content) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        out << content;
    }

    // The whole file, or an empty text when it does not exist.
    std::string readFile(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

private:
    std::string path_;
    std::filesystem::path previous_;
};
