// Files, memory, processes, time, the processor and standard input through
// the system calls: the POSIX ones, or Windows' (the _WIN32 branch).

// 64-bit file sizes and offsets in a 32-bit build too, so that a file of more
// than 2 GB can be opened and its size read (the system headers take this
// from the first include on).
#define _FILE_OFFSET_BITS 64

#include "base/platform.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef _WIN32

namespace {

FileKind kindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    return FileKind::Special;
}

// The umask of the process, which decides the mode of a newly created file.
mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string withCause(const char* what, int errorNumber) {
    return std::string(what) + " (" + std::strerror(errorNumber) + ")";
}

}  // namespace

FileFacts lookUpFile(const char* name) {
    FileFacts facts;
    struct stat info;
    if (stat(name, &info) != 0) {
        facts.errorNumber = errno;
        return facts;
    }
    facts.kind = kindOf(info);
    if (facts.kind == FileKind::Regular) facts.size = static_cast<std::uint64_t>(info.st_size);
    return facts;
}

bool sameFile(const char* first, const char* second) {
    struct stat a, b;
    if (stat(first, &a) != 0 || stat(second, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- InputFile ----

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    fileSize = 0;
}

InputFile::Status InputFile::open(const char* name) {
    close();
    lastError = 0;
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        lastError = errno;
        return lastError == ENOENT || lastError == ENOTDIR ? Status::NotFound : Status::CannotOpen;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        lastError = errno;
        ::close(fd);
        return Status::CannotOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode)) {
            lastError = EISDIR;
            return Status::Directory;
        }
        return Status::NotRegular;
    }
    // A regular file never makes a read wait, but its reads are blocking ones
    // again, as every other file the program reads.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    descriptor = fd;
    fileSize = static_cast<std::uint64_t>(info.st_size);
    return Status::Open;
}

std::ptrdiff_t InputFile::read(void* out, std::size_t size) {
    if (descriptor < 0) {
        lastError = EBADF;
        return -1;
    }
    // One read system call takes at most SSIZE_MAX bytes.
    if (size > static_cast<std::size_t>(SSIZE_MAX)) size = static_cast<std::size_t>(SSIZE_MAX);
    while (true) {
        const ssize_t got = ::read(descriptor, out, size);
        if (got >= 0) return static_cast<std::ptrdiff_t>(got);
        if (errno == EINTR) continue;
        lastError = errno;
        return -1;
    }
}

// ---- ReplacementFile ----

bool ReplacementFile::open(const char* fileName, std::string& error) {
    struct stat info;
    const bool exists = stat(fileName, &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = "it is a directory";
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a FIFO holds nothing to keep, and a rename would
        // replace the special file itself: write to it directly.
        file = std::fopen(fileName, "wb");
        if (file == nullptr) error = withCause("cannot open it", errno);
        return file != nullptr;
    }
    target = fileName;
    if (exists) {
        // Through a symbolic link the file it leads to is replaced, as a
        // write in place would; the link stays.
        if (char* resolved = realpath(fileName, nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    temporary = target + ".tmp-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = withCause("cannot create a temporary file beside it", errno);
        temporary.clear();
        return false;
    }
    // mkstemp makes the file private; give it the mode of the file it
    // replaces, or the mode a newly created file gets. A failure here only
    // leaves the file private.
    const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~currentUmask());
    (void)fchmod(fd, mode);
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = withCause("cannot open the temporary file", errno);
        ::close(fd);
        abandon();
        return false;
    }
    return true;
}

void ReplacementFile::write(const void* data, std::size_t size) {
    if (writeError != 0 || size == 0 || file == nullptr) return;
    if (std::fwrite(data, 1, size, file) != size) writeError = errno != 0 ? errno : EIO;
}

bool ReplacementFile::commit(std::string& error) {
    if (file == nullptr) {
        error = "the file was not opened";
        abandon();
        return false;
    }
    if (writeError == 0 && std::fflush(file) != 0) writeError = errno;
    if (writeError == 0 && !temporary.empty() && fsync(fileno(file)) != 0) writeError = errno;
    const int closed = std::fclose(file);
    file = nullptr;
    if (writeError == 0 && closed != 0) writeError = errno;
    if (writeError != 0) {
        error = withCause("cannot write it", writeError);
        abandon();
        return false;
    }
    if (!temporary.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = withCause("cannot put the new file in its place", errno);
        abandon();
        return false;
    }
    temporary.clear();
    return true;
}

void ReplacementFile::abandon() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}

// ---- Memory ----

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// ---- Process and time ----

long processId() { return static_cast<long>(getpid()); }

LocalTime localTimeOf(std::int64_t secondsSinceEpoch) {
    LocalTime result;
    const time_t seconds = static_cast<time_t>(secondsSinceEpoch);
    tm local;
    if (localtime_r(&seconds, &local) == nullptr) return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    return result;
}

double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// ---- Standard input ----

std::ptrdiff_t readStandardInput(void* out, std::size_t size) {
    if (size > static_cast<std::size_t>(SSIZE_MAX)) size = static_cast<std::size_t>(SSIZE_MAX);
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, out, size);
        if (got >= 0) return static_cast<std::ptrdiff_t>(got);
        if (errno != EINTR) return -1;
    }
}

void useBinaryStandardStreams() {}

#else  // _WIN32

namespace {

FileKind kindOf(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFREG) return FileKind::Regular;
    if ((mode & _S_IFMT) == _S_IFDIR) return FileKind::Directory;
    return FileKind::Special;
}

std::string withCause(const char* what, int errorNumber) {
    return std::string(what) + " (" + std::strerror(errorNumber) + ")";
}

// The system's text for a Windows error code, without the line end.
std::string withWindowsCause(const char* what, DWORD code) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.'))
        text[--length] = '\0';
    if (length == 0) std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(code));
    return std::string(what) + " (" + text + ")";
}

// Opens an existing file or directory for its attributes only, following
// symbolic links; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE openForAttributes(const char* name) {
    return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path a name finally leads to (symbolic links followed), or the name
// itself when the system cannot say.
std::string finalPath(const char* name) {
    const HANDLE handle = openForAttributes(name);
    if (handle == INVALID_HANDLE_VALUE) return name;
    char path[MAX_PATH * 4];
    const DWORD length =
        GetFinalPathNameByHandleA(handle, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= sizeof path) return name;
    std::string result(path, length);
    // "\\?\C:\dir\file" and "\\?\UNC\server\share\file" back to their usual forms.
    if (result.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + result.substr(8);
    if (result.compare(0, 4, "\\\\?\\") == 0) return result.substr(4);
    return result;
}

}  // namespace

FileFacts lookUpFile(const char* name) {
    FileFacts facts;
    struct _stat64 info;
    if (_stat64(name, &info) != 0) {
        facts.errorNumber = errno;
        return facts;
    }
    facts.kind = kindOf(info.st_mode);
    if (facts.kind == FileKind::Regular) facts.size = static_cast<std::uint64_t>(info.st_size);
    return facts;
}

bool sameFile(const char* first, const char* second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    const HANDLE firstHandle = openForAttributes(first);
    if (firstHandle == INVALID_HANDLE_VALUE) return false;
    const bool firstKnown = GetFileInformationByHandle(firstHandle, &a) != 0;
    CloseHandle(firstHandle);
    if (!firstKnown) return false;
    const HANDLE secondHandle = openForAttributes(second);
    if (secondHandle == INVALID_HANDLE_VALUE) return false;
    const bool secondKnown = GetFileInformationByHandle(secondHandle, &b) != 0;
    CloseHandle(secondHandle);
    return secondKnown && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// ---- InputFile ----

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (descriptor >= 0) _close(descriptor);
    descriptor = -1;
    fileSize = 0;
}

InputFile::Status InputFile::open(const char* name) {
    close();
    lastError = 0;
    // A directory cannot be opened as a file on Windows (the open fails
    // with EACCES), so it is recognised first.
    struct _stat64 facts;
    if (_stat64(name, &facts) == 0 && kindOf(facts.st_mode) == FileKind::Directory) {
        lastError = EISDIR;
        return Status::Directory;
    }
    const int fd = _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        lastError = errno;
        return lastError == ENOENT || lastError == ENOTDIR ? Status::NotFound : Status::CannotOpen;
    }
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0) {
        lastError = errno;
        _close(fd);
        return Status::CannotOpen;
    }
    // A device (NUL, CON) or a pipe is no disk file.
    if (kindOf(info.st_mode) != FileKind::Regular ||
        GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        _close(fd);
        if (kindOf(info.st_mode) == FileKind::Directory) {
            lastError = EISDIR;
            return Status::Directory;
        }
        return Status::NotRegular;
    }
    descriptor = fd;
    fileSize = static_cast<std::uint64_t>(info.st_size);
    return Status::Open;
}

std::ptrdiff_t InputFile::read(void* out, std::size_t size) {
    if (descriptor < 0) {
        lastError = EBADF;
        return -1;
    }
    // One _read takes at most INT_MAX bytes.
    if (size > static_cast<std::size_t>(INT_MAX)) size = static_cast<std::size_t>(INT_MAX);
    const int got = _read(descriptor, out, static_cast<unsigned>(size));
    if (got >= 0) return static_cast<std::ptrdiff_t>(got);
    lastError = errno;
    return -1;
}

// ---- ReplacementFile ----

bool ReplacementFile::open(const char* fileName, std::string& error) {
    struct _stat64 info;
    const bool exists = _stat64(fileName, &info) == 0;
    if (exists && kindOf(info.st_mode) == FileKind::Directory) {
        error = "it is a directory";
        return false;
    }
    if (exists && kindOf(info.st_mode) != FileKind::Regular) {
        // A device holds nothing to keep: write to it directly.
        file = std::fopen(fileName, "wb");
        if (file == nullptr) error = withCause("cannot open it", errno);
        return file != nullptr;
    }
    // Through a symbolic link the file it leads to is replaced; the link stays.
    target = exists ? finalPath(fileName) : std::string(fileName);
    // A name of our own beside the target, created only if it is new.
    static unsigned attempt = 0;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%lu-%lu-%u", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount()), attempt++);
        temporary = target + suffix;
        fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = withCause("cannot create a temporary file beside it", errno);
        temporary.clear();
        return false;
    }
    file = _fdopen(fd, "wb");
    if (file == nullptr) {
        error = withCause("cannot open the temporary file", errno);
        _close(fd);
        abandon();
        return false;
    }
    return true;
}

void ReplacementFile::write(const void* data, std::size_t size) {
    if (writeError != 0 || size == 0 || file == nullptr) return;
    if (std::fwrite(data, 1, size, file) != size) writeError = errno != 0 ? errno : EIO;
}

bool ReplacementFile::commit(std::string& error) {
    if (file == nullptr) {
        error = "the file was not opened";
        abandon();
        return false;
    }
    if (writeError == 0 && std::fflush(file) != 0) writeError = errno;
    if (writeError == 0 && !temporary.empty() && _commit(_fileno(file)) != 0) writeError = errno;
    const int closed = std::fclose(file);
    file = nullptr;
    if (writeError == 0 && closed != 0) writeError = errno;
    if (writeError != 0) {
        error = withCause("cannot write it", writeError);
        abandon();
        return false;
    }
    // std::rename does not replace an existing file on Windows.
    if (!temporary.empty() &&
        MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = withWindowsCause("cannot put the new file in its place", GetLastError());
        abandon();
        return false;
    }
    temporary.clear();
    return true;
}

void ReplacementFile::abandon() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    if (!temporary.empty()) std::remove(temporary.c_str());
    temporary.clear();
}

// ---- Memory ----

std::uint64_t physicalMemoryBytes() {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return 0;
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

// ---- Process and time ----

long processId() { return static_cast<long>(GetCurrentProcessId()); }

LocalTime localTimeOf(std::int64_t secondsSinceEpoch) {
    LocalTime result;
    const time_t seconds = static_cast<time_t>(secondsSinceEpoch);
    tm local;
    if (localtime_s(&local, &seconds) != 0) return result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    return result;
}

double processorSeconds() {
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) == 0) return 0.0;
    // Both in units of 100 nanoseconds.
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}

// ---- Standard input ----

std::ptrdiff_t readStandardInput(void* out, std::size_t size) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
    if (size > (1u << 30)) size = 1u << 30;
    DWORD got = 0;
    if (ReadFile(input, out, static_cast<DWORD>(size), &got, nullptr) == 0) {
        // The writer of a pipe went away: that is the end of the input.
        const DWORD code = GetLastError();
        return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}
void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

#endif  // _WIN32

// ---- Processor ----

PopcountSupport processorPopcount() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned highestLeaf = __get_cpuid_max(0, nullptr);
    if (highestLeaf != 0 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 23)) != 0)
        return PopcountSupport::Present;
    return PopcountSupport::Absent;
#else
    return PopcountSupport::NotX86;
#endif
}

int causeOfFailedOpen(const char* name, int errorNumber) {
    return lookUpFile(name).kind == FileKind::Directory ? EISDIR : errorNumber;
}
