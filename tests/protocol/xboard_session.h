// A conversation with the real engine binary (VEXLOR_EXE) through pipes, one
// line at a time: the test sends a command, waits (with a time-out) for an
// answer that starts with a given text, and keeps the whole transcript.
// The engine runs in a fresh working directory, with an optional vexlor.ini.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

class XboardSession {
public:
    explicit XboardSession(const char* ini = nullptr) {
        if (ini != nullptr) dir.writeFile("vexlor.ini", ini);
        int inPipe[2], outPipe[2];
        if (pipe(inPipe) != 0 || pipe(outPipe) != 0) return;
        signal(SIGPIPE, SIG_IGN);
        pid = fork();
        if (pid == 0) {
            dup2(inPipe[0], 0);
            dup2(outPipe[1], 1);
            for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]}) close(fd);
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            execl(VEXLOR_EXE, VEXLOR_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(inPipe[0]);
        close(outPipe[1]);
        toEngine = inPipe[1];
        fromEngine = outPipe[0];
    }

    ~XboardSession() {
        if (toEngine >= 0) close(toEngine);
        if (running()) kill(pid, SIGKILL);
        reap(5.0);
        if (fromEngine >= 0) close(fromEngine);
    }

    XboardSession(const XboardSession&) = delete;
    XboardSession& operator=(const XboardSession&) = delete;

    bool started() const { return pid > 0; }

    void send(const std::string& line) {
        transcript.push_back("<< " + line);
        const std::string text = line + "\n";
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(toEngine, text.data() + written, text.size() - written);
            if (n <= 0) return;
            written += static_cast<size_t>(n);
        }
    }

    void sendAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) send(line);
    }

    // Lines up to and including the first one that starts with `prefix`.
    // On a time-out (or the end of output) `found` is false.
    std::vector<std::string> readUntil(const std::string& prefix, double timeoutSeconds, bool* found = nullptr) {
        std::vector<std::string> lines;
        const double deadline = now() + timeoutSeconds;
        std::string line;
        while (readLine(line, deadline)) {
            lines.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) {
                if (found != nullptr) *found = true;
                return lines;
            }
        }
        if (found != nullptr) *found = false;
        return lines;
    }

    // Sends "ping n" and returns every line before the matching "pong n"
    // (a time-out appends "TIMEOUT").
    std::vector<std::string> sync(double timeoutSeconds = 30.0) {
        const std::string pong = "pong " + std::to_string(++pingNumber);
        send("ping " + std::to_string(pingNumber));
        bool found = false;
        std::vector<std::string> lines = readUntil(pong, timeoutSeconds, &found);
        if (found && !lines.empty() && lines.back() == pong)
            lines.pop_back();
        else
            lines.push_back("TIMEOUT");
        return lines;
    }

    // Every line that arrives within the given time.
    std::vector<std::string> collect(double seconds) {
        std::vector<std::string> lines;
        const double deadline = now() + seconds;
        std::string line;
        while (readLine(line, deadline)) lines.push_back(line);
        return lines;
    }

    // Sends quit (unless already sent) and waits for the exit; the exit
    // status, or -1 when the engine had to be killed or died of a signal.
    int quit(double timeoutSeconds = 20.0, bool sendQuit = true) {
        if (sendQuit) send("quit");
        collect(0.0);
        const double deadline = now() + timeoutSeconds;
        while (running() && now() < deadline) {
            std::string line;
            if (!readLine(line, now() + 0.05)) usleep(2000);
        }
        if (running()) kill(pid, SIGKILL);
        return reap(5.0);
    }

    // The process id (for /proc).
    pid_t processId() const { return pid; }

    std::string readFile(const std::string& name) const { return dir.readFile(name); }

    std::vector<std::string> transcript;  // "<< " sent, ">> " received

    // Seconds on the monotonic clock.
    static double now() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

private:
    bool running() {
        if (pid <= 0 || exited) return false;
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exited = true;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }

    int reap(double timeoutSeconds) {
        const double deadline = now() + timeoutSeconds;
        while (running() && now() < deadline) usleep(2000);
        if (running()) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            exited = true;
            exitStatus = -1;
        }
        return exitStatus;
    }

    bool readLine(std::string& line, double deadline) {
        while (true) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                transcript.push_back(">> " + line);
                return true;
            }
            if (outputClosed) return false;
            const double left = deadline - now();
            if (left <= 0) return false;
            pollfd fd = {fromEngine, POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(left * 1000) + 1);
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(fromEngine, buffer, sizeof buffer);
            if (n <= 0)
                outputClosed = true;
            else
                pending.append(buffer, static_cast<size_t>(n));
        }
    }

    TempWorkDir dir;
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string pending;
    bool outputClosed = false;
    bool exited = false;
    int exitStatus = -1;
    int pingNumber = 0;
};

// The transcript as one text, for failure messages.
inline std::string transcriptText(const XboardSession& session) {
    std::string text;
    for (const std::string& line : session.transcript) text += line + "\n";
    return text;
}

// Starts the protocol and reports whether the features arrived, up to
// "feature done=1".
inline bool startXboardProtocol(XboardSession& session) {
    if (!session.started()) return false;
    session.sendAll({"xboard", "protover 2"});
    bool found = false;
    session.readUntil("feature done=1", 10.0, &found);
    return found;
}

// The engine's printFEN. During a search the board is the search's current
// node, so a ponder search is ended first ("force" takes its guess back)
// where a test needs the game position.
inline std::string engineFen(XboardSession& session) {
    session.send("printFEN");
    const std::vector<std::string> lines = session.sync();
    return lines.empty() ? "" : lines.back();
}
