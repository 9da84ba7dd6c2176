// Files and memory through the POSIX system calls.

// 64-bit file sizes and offsets in a 32-bit build too, so that a file of more
// than 2 GB can be opened and its size read (the system headers take this
// from the first include on).
#define _FILE_OFFSET_BITS 64

#include "base/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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
