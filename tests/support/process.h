// Runs the engine binary as a child process: feeds it standard input through
// a pipe, collects standard output, and kills it when it does not end within
// a time-out, so a hanging engine fails the test instead of blocking it.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitStatus = -1;  // exit code, or -1 when killed by a signal
    std::string output;   // standard output
    std::string errors;   // standard error
};

#ifdef _WIN32

// Runs `program` with `args` in `workDir` (empty: the current directory),
// writes `input` to its standard input and then closes it (unless
// keepInputOpen, in which case the input stays open until the child exits
// or the time-out kills it). A thread writes the input, since a Windows
// pipe cannot be written without blocking.
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input, const std::string& workDir = "",
                                double timeoutSeconds = 20.0, bool keepInputOpen = false) {
    ProcessResult result;
    ChildProcess child;
    if (!child.start(program, args, workDir, true)) return result;
    result.started = true;
    const double deadline = monotonicSeconds() + timeoutSeconds;
    std::thread writer([&] {
        if (!input.empty()) child.write(input);
        if (!keepInputOpen) child.closeInput();
    });
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        if (monotonicSeconds() >= deadline) {
            result.timedOut = true;
            break;
        }
        char buffer[4096];
        bool idle = true;
        for (ChildProcess::Stream stream : {ChildProcess::Output, ChildProcess::Errors}) {
            bool& open = stream == ChildProcess::Output ? outOpen : errOpen;
            if (!open) continue;
            const long n = child.read(stream, buffer, sizeof buffer, 0.0);
            if (n > 0) {
                (stream == ChildProcess::Output ? result.output : result.errors).append(buffer, n);
                idle = false;
            } else if (n == 0) {
                open = false;
            }
        }
        if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The pipes closed; give the child a moment to exit before killing it.
    if (result.timedOut) child.kill();
    if (child.waitUntil(deadline) < 0 && child.exitStatus() == -1 && !result.timedOut) result.timedOut = true;
    writer.join();
    child.closeInput();
    result.exitStatus = child.exitStatus();
    return result;
}

#else

namespace process_detail {

inline double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace process_detail

// Runs `program` with `args` in `workDir` (empty: the current directory),
// writes `input` to its standard input and then closes it (unless
// keepInputOpen, in which case the input stays open until the child exits
// or the time-out kills it).
inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input, const std::string& workDir = "",
                                double timeoutSeconds = 20.0, bool keepInputOpen = false) {
    ProcessResult result;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
    signal(SIGPIPE, SIG_IGN);

    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    result.started = true;
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);

    // Non-blocking writes so that a child that stops reading cannot block us.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty() && !keepInputOpen) {
        close(inFd);
        inFd = -1;
    }

    const double deadline = process_detail::nowSeconds() + timeoutSeconds;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        const double left = deadline - process_detail::nowSeconds();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fds[3];
        int count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (outOpen) {
            fds[count] = {outPipe[0], POLLIN, 0};
            outIndex = count++;
        }
        if (errOpen) {
            fds[count] = {errPipe[0], POLLIN, 0};
            errIndex = count++;
        }
        if (inFd >= 0 && written < input.size()) {
            fds[count] = {inFd, POLLOUT, 0};
            inIndex = count++;
        }
        const int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(outPipe[0], buffer, sizeof buffer);
            if (n > 0)
                result.output.append(buffer, static_cast<size_t>(n));
            else
                outOpen = false;
        }
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
            if (n > 0)
                result.errors.append(buffer, static_cast<size_t>(n));
            else
                errOpen = false;
        }
        if (inIndex >= 0 && (fds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN)
                written = input.size();
            if (written >= input.size() && !keepInputOpen) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (result.timedOut) kill(pid, SIGKILL);
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);

    int status = 0;
    // The pipes closed; give the child a moment to exit before killing it.
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (process_detail::nowSeconds() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

#endif
