// Everything the program asks of the operating system: opening a file for
// reading so that nothing but a regular file is read, telling whether two
// names lead to one file, replacing a file whole, the size of the machine's
// memory, the process id, the local time, the processor time used, the
// processor's POPCNT instruction and the raw reading of standard input.
// The system calls live in platform.cpp only, for POSIX systems and for
// Windows; the rest of the engine sees these declarations.
//
// File names are the program's narrow strings everywhere, as std::fopen
// takes them (on Windows: in the ANSI code page). Where Windows lacks a
// POSIX notion the sensible Windows equivalent is used, as noted at each
// declaration: there are no file modes, no FIFOs in the file system and no
// non-blocking open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What a name leads to, symbolic links followed.
enum class FileKind {
    Missing,    // nothing there (or the name cannot be looked up: see errorNumber)
    Regular,    // a regular file
    Directory,  // a directory
    Special,    // a device, a FIFO, a socket
};

struct FileFacts {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // bytes of a regular file, else 0
    int errorNumber = 0;     // the errno of a failed look-up
};

// Looks the name up (symbolic links followed).
FileFacts lookUpFile(const char* name);

// True when both names lead to one existing file: the same device and inode
// once symbolic links are followed, so that a link to a file, or a second
// hard link, counts as that file. False when either does not exist.
// Windows: the same volume serial number and file index.
bool sameFile(const char* first, const char* second);

// The errno to report when opening `name` failed with `errorNumber`: a
// directory is named as such on every system (Windows refuses it as
// "Permission denied"), anything else keeps its own cause.
int causeOfFailedOpen(const char* name, int errorNumber);

// A file open for reading that is certainly a regular file. The file is
// opened without blocking, so that a FIFO without a writer cannot hold the
// program in open, and refused unless it is a regular file, so that a device
// such as /dev/zero cannot be read without end; a regular file is then read
// in the ordinary blocking way. Closed when the object goes.
// Windows: opening never waits there (a named pipe or a device opens at
// once); the file is opened in binary mode, not inherited by child
// processes, and refused unless it is a disk file (NUL, CON or a pipe are
// NotRegular).
class InputFile {
public:
    enum class Status {
        Open,        // open, a regular file
        NotFound,    // no file of that name (or a part of the path is no directory)
        CannotOpen,  // there, but it cannot be opened (permissions...): errorNumber()
        Directory,   // a directory: not opened
        NotRegular,  // a device, a FIFO or a socket: not opened
    };

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens the file (closing one open before); anything but Open leaves
    // the object closed.
    Status open(const char* name);
    void close();
    bool isOpen() const { return descriptor >= 0; }

    // Reads up to `size` bytes into `out` and returns how many: 0 at the end
    // of the file, -1 on an error of the system (errorNumber() then tells).
    std::ptrdiff_t read(void* out, std::size_t size);

    // The size of the file when it was opened.
    std::uint64_t size() const { return fileSize; }
    // The errno of the last failure of open or read, 0 when there was none.
    int errorNumber() const { return lastError; }

private:
    int descriptor = -1;
    std::uint64_t fileSize = 0;
    int lastError = 0;
};

// A file written in place of another: the data goes to a temporary file in
// the same directory, and only a complete, flushed and synced temporary is
// renamed over the target, so that a failure at any step (a full disk, a
// missing directory) leaves the old file as it was. Through a symbolic link
// the file it leads to is replaced and the link stays; the new file takes
// the mode of the one it replaces, or the mode a new file gets. A target
// that exists and is no regular file (a device, a FIFO) has nothing to keep
// and is written directly; a directory is refused. An unfinished
// replacement is removed when the object goes.
// Windows: the temporary is flushed to the disk with _commit and moved over
// the target with MoveFileEx (replacing an existing file, written through);
// there are no modes to carry over, so the new file has the attributes a
// new file gets, and a read-only target is not replaced (the move fails
// and the target stays as it was).
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { abandon(); }

    // Starts the file that will become fileName; false with the reason
    // ("it is a directory", "cannot create a temporary file beside it (...)").
    bool open(const char* fileName, std::string& error);
    // Appends bytes; the first failure is kept for commit to report.
    void write(const void* data, std::size_t size);
    // Flushes, syncs and closes the file and puts it in place of the target;
    // false with the reason (the target is then untouched).
    bool commit(std::string& error);

private:
    void abandon();

    std::FILE* file = nullptr;
    std::string target;     // the name the finished file takes
    std::string temporary;  // empty when writing straight to a special file
    int writeError = 0;
};

// Bytes of physical memory in the machine, 0 when the system does not say.
std::uint64_t physicalMemoryBytes();

// The id of this process (for the log file's name).
long processId();

// A moment of the local time zone, broken down.
struct LocalTime {
    int year = 1970;  // e.g. 2024
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60
};

// The local time of a moment given in seconds since the epoch; the epoch
// itself when the system cannot convert it.
LocalTime localTimeOf(std::int64_t secondsSinceEpoch);

// Seconds of processor time the process has used so far (all threads).
// Windows: from GetProcessTimes, since clock() there measures wall time.
double processorSeconds();

// Whether the processor can run the POPCNT instruction. Only x86 processors
// need asking; on any other architecture the answer is NotX86.
enum class PopcountSupport {
    Present,
    Absent,
    NotX86,
};
PopcountSupport processorPopcount();

// Reads up to `size` bytes of standard input as they come, below any stdio
// buffering (no FILE lock is held while it waits): read(0) on POSIX
// systems, ReadFile on Windows. Waits until some input is there; returns
// how many bytes were read, 0 at the end of input (Windows: also a closed
// pipe), -1 on an error of the system.
std::ptrdiff_t readStandardInput(void* out, std::size_t size);

// Makes standard input, output and error carry bytes as they are: on Windows
// the C library would otherwise write CR LF for every line feed, so the
// engine's protocol lines and messages are byte for byte those of the other
// systems. Nothing to do elsewhere. Called once, before any output.
void useBinaryStandardStreams();

// printf-style format checking for the program's own formatting functions.
// With MinGW the C++ library selects its ISO C formatting functions (%zu,
// %lld), so the GNU rules are checked there instead of Microsoft's.
#if defined(__MINGW32__)
#define VEXLOR_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define VEXLOR_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif
