// An interactive dialogue with the engine binary (VEXLOR_EXE) over pipes, as
// a GUI holds it: send a line, wait for an answer line, send the next. Every
// wait has a time-out, so a silent or hanging engine fails the test instead
// of blocking it. The engine runs in a fresh temporary working directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/tempdir.h"

class UciSession {
public:
    // Starts the engine; `ini` (if given) becomes its vexlor.ini.
    explicit UciSession(const char* ini = nullptr) {
        dir_ = makeTempDirectory("vexlor_uci_");
        if (ini != nullptr && !dir_.empty()) std::ofstream(dir_ + "/vexlor.ini") << ini;
        // Standard error stays the test's, so sanitizer reports show.
        child_.start(VEXLOR_EXE, {}, dir_, false);
    }

    ~UciSession() {
        child_.kill();
        child_.closeInput();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    UciSession(const UciSession&) = delete;
    UciSession& operator=(const UciSession&) = delete;

    bool started() const { return child_.started(); }
    const std::string& dir() const { return dir_; }

    // Writes one line (a line end is added) or raw bytes.
    void send(const std::string& line) { child_.write(line + "\n"); }
    void sendRaw(const std::string& bytes) { child_.write(bytes); }

    // Waits for the next line that begins with `prefix`; the lines before it
    // are kept in `skipped`. Returns false on time-out or end of output.
    bool waitFor(const std::string& prefix, std::string* found = nullptr,
                 std::vector<std::string>* skipped = nullptr, double seconds = 30.0) {
        const double deadline = now() + seconds;
        while (true) {
            std::string line;
            if (!nextLine(line, deadline)) return false;
            if (line.compare(0, prefix.size(), prefix) == 0) {
                if (found) *found = line;
                return true;
            }
            if (skipped) skipped->push_back(line);
        }
    }

    // The next line, whatever it is.
    bool readLine(std::string& line, double seconds = 30.0) { return nextLine(line, now() + seconds); }

    // Closes standard input and waits for the exit; returns the exit status
    // (-1 when the engine had to be killed or died from a signal). The lines
    // still written before the end are appended to `rest`.
    int finish(std::vector<std::string>* rest = nullptr, double seconds = 30.0) {
        child_.closeInput();
        const double deadline = now() + seconds;
        std::string line;
        while (nextLine(line, deadline))
            if (rest) rest->push_back(line);
        return child_.waitUntil(deadline);
    }

    // Every line received so far, in order.
    const std::vector<std::string>& transcript() const { return lines_; }

private:
    static double now() { return monotonicSeconds(); }

    bool nextLine(std::string& line, double deadline) {
        while (true) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                lines_.push_back(line);
                return true;
            }
            char buffer[4096];
            const long n = child_.read(ChildProcess::Output, buffer, sizeof buffer, deadline);
            if (n <= 0) return false;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    std::string dir_;
    ChildProcess child_;
    std::string pending_;
    std::vector<std::string> lines_;
};

// A session past the identification: the banner and everything up to uciok
// have been read.
struct UciGame {
    explicit UciGame(const char* ini = nullptr) : session(ini) {
        session.send("uci");
        ready = session.waitFor("uciok");
    }

    // The FEN the engine reports for its position.
    std::string fen() {
        session.send("printFEN");
        session.send("isready");
        std::vector<std::string> lines;
        if (!session.waitFor("readyok", nullptr, &lines) || lines.empty()) return "(no answer)";
        return lines.back();
    }

    // Sends the line (a go, or what ends a search) and returns the bestmove
    // line that answers it; the lines before it go to `info`.
    std::string search(const std::string& go, std::vector<std::string>* info = nullptr, double seconds = 30.0) {
        session.send(go);
        std::string best;
        if (!session.waitFor("bestmove", &best, info, seconds)) return "(no bestmove)";
        return best;
    }

    // True when the move is legal after the position command: the engine
    // itself checks it (an illegal move is reported, not played).
    bool isLegalAfter(const std::string& position, const std::string& move) {
        const std::string separator = position.find(" moves ") != std::string::npos ? " " : " moves ";
        session.send(position + separator + move);
        session.send("isready");
        std::vector<std::string> lines;
        if (!session.waitFor("readyok", nullptr, &lines)) return false;
        for (const std::string& line : lines)
            if (line.find("Illegal") != std::string::npos) return false;
        return true;
    }

    UciSession session;
    bool ready = false;
};

// The move named by a bestmove line.
inline std::string bestMoveOf(const std::string& line) {
    const size_t start = std::string("bestmove ").size();
    if (line.size() <= start) return "";
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
