// Book files the engine must refuse rather than read: a device that never
// ends, a FIFO that never opens, and books larger than the memory there is.
// Each is answered through UCI with an info string and a log line, and the
// engine goes on answering.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/casename.h"
#include "support/emulation.h"
#include "support/engine_run.h"

namespace {

// The sanitizers reserve far more address space than any limit below.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::uint64_t physicalMemory() {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                     : 0;
#endif
}

// A file of `size` bytes that begins with `start` and takes no disk space
// beyond it (the rest is a hole). False when the file system refuses.
bool makeSparseFile(const std::string& path, const std::string& start, std::uint64_t size) {
    {
        std::ofstream out(path, std::ios::binary);
        out << start;
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

// A Vexlor book header announcing as many entries as its count can say.
std::string vexlorHeader() { return std::string("BOOK\x01\x00\x01\x00\xff\xff\xff\x7f", 12); }

// Address space the engine gets in these runs: enough to play, far too
// little for the books of a gigabyte below. It also keeps an engine that
// would read without end from taking the machine's memory.
constexpr long MemoryLimitKilobytes = 256 * 1024;

struct BookFileCase {
    const char* name;
    // Makes the book file in the directory and returns its path; sets
    // `skip` to the reason when this machine cannot have such a file.
    std::string (*make)(const std::string& dir, std::string& skip);
    bool needsMemoryLimit;  // refused only because of the limit on the engine
    const char* status;     // the book's load status text
    const char* logLine;    // the start of the log line, which ends with " : <path>"
};

void PrintTo(const BookFileCase& c, std::ostream* out) { *out << c.name; }

const BookFileCase bookFileCases[] = {
    {"dev zero",
     [](const std::string&, std::string& skip) -> std::string {
         if (!std::filesystem::exists("/dev/zero")) skip = "no /dev/zero on this system";
         return "/dev/zero";
     },
     false, "book file is not a regular file", "Opening book file is not a regular file"},
    {"FIFO without a writer",
     [](const std::string& dir, std::string& skip) -> std::string {
         const std::string path = dir + "/fifo.bin";
#ifdef _WIN32
         skip = "Windows has no FIFOs in the file system";
#else
         if (mkfifo(path.c_str(), 0600) != 0) skip = "no FIFO can be made here";
#endif
         return path;
     },
     false, "book file is not a regular file", "Opening book file is not a regular file"},
    {"larger than the machine's memory",
     [](const std::string& dir, std::string& skip) -> std::string {
         const std::string path = dir + "/huge.bin";
         const std::uint64_t memory = physicalMemory();
         if (memory == 0 || !makeSparseFile(path, vexlorHeader(), (memory / 16 + (1 << 26)) * 16))
             skip = "no sparse file beyond the memory size can be made here";
         return path;
     },
     false, "book file is too large for the memory available",
     "Opening book file too large for the memory available"},
    {"Polyglot size beyond the memory limit",
     [](const std::string& dir, std::string& skip) -> std::string {
         const std::string path = dir + "/polyglot.bin";
         if (!makeSparseFile(path, std::string(16, '\x11'), std::uint64_t{1} << 30))
             skip = "no sparse file of a gigabyte can be made here";
         return path;
     },
     true, "book file is too large for the memory available",
     "Opening book file too large for the memory available"},
    {"Vexlor book beyond the memory limit",
     [](const std::string& dir, std::string& skip) -> std::string {
         const std::string path = dir + "/vexlor.bin";
         if (!makeSparseFile(path, vexlorHeader(), std::uint64_t{1} << 30))
             skip = "no sparse file of a gigabyte can be made here";
         return path;
     },
     true, "book file is too large for the memory available",
     "Opening book file too large for the memory available"},
};

class BookFile : public ::testing::TestWithParam<BookFileCase> {};

TEST_P(BookFile, IsRefusedAndTheEngineGoesOn) {
    const BookFileCase& c = GetParam();
    if (c.needsMemoryLimit && Sanitized) GTEST_SKIP() << "a sanitizer cannot run under a limit on address space";
        // Under qemu-user the limit covers the emulator's own memory as well, and
        // qemu then often fails to start at all ("mmap stack: Cannot allocate
        // memory"). The cases that need no limit run without one there.
#ifdef _WIN32
    if (c.needsMemoryLimit) GTEST_SKIP() << "Windows has no ulimit to limit the engine's address space";
    constexpr bool limited = false;
#else
    if (c.needsMemoryLimit && Emulator != nullptr)
        GTEST_SKIP() << "under " << Emulator
                     << " a limit on address space covers the emulator's own memory, not the engine's alone";
    const bool limited = !Sanitized && Emulator == nullptr;
#endif
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    dir.writeFile("vexlor.ini", FullTextLogIni);
    std::string skip;
    const std::string path = c.make(dir.path(), skip);
    if (!skip.empty()) GTEST_SKIP() << skip;

    // The limit is set by a shell that then becomes the engine.
    const std::string limit = !limited ? "" : "ulimit -v " + std::to_string(MemoryLimitKilobytes) + " && ";
    const std::string input =
        "uci\nsetoption name Book File value " + path + "\nsetoption name OwnBook value true\nisready\nquit\n";
    const ProcessResult result =
        limited ? runProcess("/bin/sh", {"-c", limit + "exec \"$0\"", VEXLOR_EXE}, input, dir.path(), 10.0)
                : runProcess(VEXLOR_EXE, {}, input, dir.path(), 10.0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.output, "uciok\ninfo string " + std::string(c.status) + "\nreadyok\n"))
        << result.output;
    const std::string log = dir.readFile("logfile.txt");
    const std::size_t at = log.find(c.logLine);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(" : " + path)) << line;
}

INSTANTIATE_TEST_SUITE_P(Refused, BookFile, ::testing::ValuesIn(bookFileCases),
                         [](const ::testing::TestParamInfo<BookFileCase>& info) {
                             return caseName(info.param.name);
                         });

}  // namespace
