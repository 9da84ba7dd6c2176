// A conversation with the real engine binary (VEXLOR_EXE) through pipes, one
// line at a time: the test sends a command, waits (with a time-out) for an
// answer that starts with a given text, and keeps the whole transcript.
// The engine runs in a fresh working directory, with an optional vexlor.ini.
#pragma once

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/tempdir.h"

class XboardSession {
public:
    explicit XboardSession(const char* ini = nullptr) {
        if (ini != nullptr) dir.writeFile("vexlor.ini", ini);
        child.start(VEXLOR_EXE, {}, dir.path(), false);
    }

    ~XboardSession() {
        child.closeInput();
        child.kill();
    }

    XboardSession(const XboardSession&) = delete;
    XboardSession& operator=(const XboardSession&) = delete;

    bool started() const { return child.started(); }

    void send(const std::string& line) {
        transcript.push_back("<< " + line);
        child.write(line + "\n");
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
        while (child.running() && now() < deadline) {
            std::string line;
            if (!readLine(line, now() + 0.05)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return child.waitUntil(now());
    }

    std::string readFile(const std::string& name) const { return dir.readFile(name); }

    std::vector<std::string> transcript;  // "<< " sent, ">> " received

    // Seconds on the monotonic clock.
    static double now() { return monotonicSeconds(); }

private:
    bool readLine(std::string& line, double deadline) {
        while (true) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                transcript.push_back(">> " + line);
                return true;
            }
            char buffer[4096];
            const long n = child.read(ChildProcess::Output, buffer, sizeof buffer, deadline);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    TempWorkDir dir;
    ChildProcess child;
    std::string pending;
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
