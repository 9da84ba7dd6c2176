// A fresh temporary directory made the working directory for one test; the
// previous working directory is restored and the directory removed afterwards.
// Used by tests of files the program reads or writes in its working directory
// (vexlor.ini, log files).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempWorkDir {
public:
    TempWorkDir() {
        char pattern[] = "/tmp/vexlor_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made != nullptr) path_ = made;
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
