// A child process with pipes to its standard input and output (and, when
// asked, its standard error), for the tests that drive the engine binary:
// start it in a working directory, write to it, read with a deadline, close
// its input, wait for its exit with a deadline, kill it. POSIX systems use
// fork/exec, pipes and poll; Windows uses CreateProcess, anonymous pipes and
// PeekNamedPipe (a pipe there cannot be polled with a time-out).
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Seconds on a monotonic clock.
inline double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class ChildProcess {
public:
    enum Stream { Output, Errors };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        closeInput();
        if (running()) kill();
        closeStream(Output);
        closeStream(Errors);
#ifdef _WIN32
        if (process_ != nullptr) CloseHandle(process_);
#endif
    }

    // Starts `program` with `args` in `workDir` (empty: the current
    // directory). Without pipeErrors the child's standard error stays the
    // test's, so that sanitizer reports show.
    bool start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
               bool pipeErrors);

    bool started() const { return started_; }

    // Writes all the bytes, waiting while the pipe is full; false when the
    // child no longer reads.
    bool write(const std::string& bytes);

    // Ends the child's standard input.
    void closeInput();
    bool inputOpen() const { return input_ != NoHandle; }

    // Reads what the stream has, waiting until the deadline (monotonic
    // seconds) for something: the number of bytes read, 0 at the end of the
    // stream (or when it is not piped), -1 when the deadline passed first.
    long read(Stream stream, char* buffer, std::size_t size, double deadline);

    // Whether the child is still running; once it has ended, exitStatus()
    // holds its exit code (-1 when it was killed or died of a signal).
    bool running();
    int exitStatus() const { return exitStatus_; }

    // Waits until the deadline for the exit, then kills the child; returns
    // the exit status.
    int waitUntil(double deadline) {
        while (running() && monotonicSeconds() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (running()) kill();
        return exitStatus_;
    }

    // Kills the child at once and waits for it.
    void kill();

private:
#ifdef _WIN32
    using Handle = HANDLE;
    static inline const Handle NoHandle = INVALID_HANDLE_VALUE;
    Handle process_ = nullptr;
#else
    using Handle = int;
    static constexpr Handle NoHandle = -1;
    pid_t pid_ = -1;
#endif
    void closeStream(Stream stream);

    bool started_ = false;
    bool ended_ = false;
    int exitStatus_ = -1;
    Handle input_ = NoHandle;
    Handle streams_[2] = {NoHandle, NoHandle};
};

#ifdef _WIN32

namespace child_detail {

// One argument of a Windows command line, quoted the way the C runtime's
// parser reads it back.
inline std::string quoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace child_detail

inline bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir, bool pipeErrors) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    HANDLE ours[3] = {nullptr, nullptr, nullptr};
    if (!CreatePipe(&childIn, &ours[0], &inherit, 0)) return false;
    if (!CreatePipe(&ours[1], &childOut, &inherit, 0)) return false;
    if (pipeErrors && !CreatePipe(&ours[2], &childErr, &inherit, 0)) return false;
    // Our ends stay in this process only.
    for (HANDLE h : ours)
        if (h != nullptr) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = pipeErrors ? childErr : GetStdHandle(STD_ERROR_HANDLE);
    std::string commandLine = child_detail::quoteArgument(program);
    for (const std::string& argument : args) {
        commandLine += ' ';
        commandLine += child_detail::quoteArgument(argument);
    }
    PROCESS_INFORMATION info{};
    const BOOL made = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     workDir.empty() ? nullptr : workDir.c_str(), &startup, &info);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (childErr != nullptr) CloseHandle(childErr);
    if (!made) {
        for (HANDLE h : ours)
            if (h != nullptr) CloseHandle(h);
        return false;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    input_ = ours[0];
    streams_[Output] = ours[1];
    streams_[Errors] = ours[2] != nullptr ? ours[2] : NoHandle;
    started_ = true;
    return true;
}

inline bool ChildProcess::write(const std::string& bytes) {
    std::size_t written = 0;
    while (input_ != NoHandle && written < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(input_, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n, nullptr))
            return false;
        written += n;
    }
    return written == bytes.size();
}

inline void ChildProcess::closeInput() {
    if (input_ != NoHandle) CloseHandle(input_);
    input_ = NoHandle;
}

inline void ChildProcess::closeStream(Stream stream) {
    if (streams_[stream] != NoHandle) CloseHandle(streams_[stream]);
    streams_[stream] = NoHandle;
}

inline long ChildProcess::read(Stream stream, char* buffer, std::size_t size, double deadline) {
    while (true) {
        const HANDLE pipe = streams_[stream];
        if (pipe == NoHandle) return 0;
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            closeStream(stream);  // broken: the child's end is closed
            return 0;
        }
        if (available > 0) {
            DWORD n = 0;
            const DWORD want = available < size ? available : static_cast<DWORD>(size);
            if (!ReadFile(pipe, buffer, want, &n, nullptr) || n == 0) {
                closeStream(stream);
                return 0;
            }
            return static_cast<long>(n);
        }
        if (monotonicSeconds() >= deadline) return -1;
        Sleep(1);
    }
}

inline bool ChildProcess::running() {
    if (!started_ || ended_) return false;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return true;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    ended_ = true;
    exitStatus_ = static_cast<int>(code);
    return false;
}

inline void ChildProcess::kill() {
    if (!started_ || ended_) return;
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, INFINITE);
    ended_ = true;
    exitStatus_ = -1;
}

#else  // POSIX

inline bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workDir, bool pipeErrors) {
    int inPipe[2], outPipe[2], errPipe[2] = {-1, -1};
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || (pipeErrors && pipe(errPipe) != 0)) return false;
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        if (pipeErrors) dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0) close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : args) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    if (pipeErrors) close(errPipe[1]);
    input_ = inPipe[1];
    streams_[Output] = outPipe[0];
    streams_[Errors] = errPipe[0];
    pid_ = pid;
    started_ = true;
    return true;
}

inline bool ChildProcess::write(const std::string& bytes) {
    std::size_t written = 0;
    while (input_ >= 0 && written < bytes.size()) {
        const ssize_t n = ::write(input_, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return false;
    }
    return written == bytes.size();
}

inline void ChildProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

inline void ChildProcess::closeStream(Stream stream) {
    if (streams_[stream] >= 0) close(streams_[stream]);
    streams_[stream] = -1;
}

inline long ChildProcess::read(Stream stream, char* buffer, std::size_t size, double deadline) {
    while (true) {
        const int fd = streams_[stream];
        if (fd < 0) return 0;
        const double left = deadline - monotonicSeconds();
        if (left <= 0) return -1;
        pollfd ready{fd, POLLIN, 0};
        const int count = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (count < 0 && errno != EINTR) return 0;
        if (count <= 0) continue;
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closeStream(stream);
            return 0;
        }
        return static_cast<long>(n);
    }
}

inline bool ChildProcess::running() {
    if (!started_ || ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

inline void ChildProcess::kill() {
    if (!started_ || ended_) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
    exitStatus_ = -1;
}

#endif
