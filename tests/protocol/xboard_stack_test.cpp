// Pondering from move to move keeps the stack flat: a GUI thread plays a long
// game against the in-process front end (its lines go into the front end's
// input store, the engine's answers come through a pipe on standard output),
// mostly answering with the predicted reply (so each search goes on
// from the ponder search before it), and the stack address of every
// reportBestMove must stay the same.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "xboard_fixture.h"

namespace {

#ifdef _WIN32
int pipe(int ends[2]) { return _pipe(ends, 1 << 16, _O_BINARY); }
int dup(int fd) { return _dup(fd); }
int dup2(int from, int to) { return _dup2(from, to); }
int close(int fd) { return _close(fd); }
long read(int fd, char* buffer, unsigned size) { return _read(fd, buffer, size); }
#endif

// Whether the pipe has something to read (or is closed) within `ms`.
bool readable(int fd, int ms) {
#ifdef _WIN32
    // A pipe cannot be polled on Windows: its handle is peeked.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    for (int waited = 0;; ++waited) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
        if (waited >= ms) return false;
        Sleep(1);
    }
#else
    pollfd ready = {fd, POLLIN, 0};
    return ::poll(&ready, 1, ms) > 0;
#endif
}

// Forwards every report to the front end's output and notes where on the
// stack each move report happens.
class StackProbe : public EngineOutput {
public:
    explicit StackProbe(EngineOutput& target) : target(target) {}

    void reportBestMove(int stopReason) override {
        if (stopReason <= StopNormal)
            frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        target.reportBestMove(stopReason);
    }
    void reportPv(int depth, int score, const Move* pv, int length, uint64_t nodes, double elapsed,
                  unsigned selDepth, int bound) override {
        target.reportPv(depth, score, pv, length, nodes, elapsed, selDepth, bound);
    }
    void reportMultiPv(int index, int depth, int score, const Move* pv, int length, uint64_t nodes, double elapsed,
                       unsigned selDepth, int bound) override {
        target.reportMultiPv(index, depth, score, pv, length, nodes, elapsed, selDepth, bound);
    }
    void reportHashFull(int permille) override { target.reportHashFull(permille); }
    void reportDepth(int depth) override { target.reportDepth(depth); }
    bool inputWaiting() override { return target.inputWaiting(); }
    void pollInput() override { target.pollInput(); }
    void reportCurrentMove(Move move, int number) override { target.reportCurrentMove(move, number); }
    void reportRootScore(int score) override { target.reportRootScore(score); }
    void reportString(const char* text) override { target.reportString(text); }

    EngineOutput& target;
    std::vector<std::uintptr_t> frames;
};

// The GUI side: reads the engine's lines, keeps the game on its own board
// and answers each hint, mostly with the hinted move. After `moves` answers
// it sends "easy", which ends the pondering chain. A game that ends before
// (mate) is followed by another; "pong" tells the thread that it has begun.
class GuiThread {
public:
    GuiThread(int fromEngine, InputLineStore& toEngine, int moves)
        : fromEngine(fromEngine), toEngine(toEngine), moves(moves) {
        board.setStartPosition();
        thread = std::thread([this] { run(); });
    }
    ~GuiThread() { finish(); }

    // Stops the thread; its results may be read afterwards.
    void finish() {
        stop = true;
        if (thread.joinable()) thread.join();
    }

    std::atomic<int> answered{0};
    std::atomic<int> pongs{0};
    std::atomic<bool> done{false};
    std::vector<std::string> errors;

private:
    void send(const std::string& line) {
        const std::string text = line + "\n";
        toEngine.append(text.data(), text.size());
    }

    bool play(const std::string& text) {
        MoveEntry list[MaxMoves];
        const int count = generateLegalMoves(board, list, isInCheck(board));
        for (int i = 0; i < count; ++i) {
            char moveText[MoveTextSize];
            if (text == moveToText(list[i].move, 0, moveText)) {
                UndoInfo undo;
                makeMove(board, list[i].move, undo);
                return true;
            }
        }
        return false;
    }

    std::string anyMove(const std::string& avoid, unsigned seed) {
        MoveEntry list[MaxMoves];
        const int count = generateLegalMoves(board, list, isInCheck(board));
        for (int k = 0; k < count; ++k) {
            char moveText[MoveTextSize];
            moveToText(list[(seed + static_cast<unsigned>(k)) % static_cast<unsigned>(count)].move, 0, moveText);
            if (avoid != moveText) return moveText;
        }
        return "";
    }

    void onLine(const std::string& line) {
        if (line.compare(0, 5, "move ") == 0) {
            if (!play(line.substr(5))) errors.push_back("illegal engine move " + line);
            if (answered >= moves) {
                send("easy");
                done = true;
            }
        } else if (line.compare(0, 6, "Hint: ") == 0 && !done) {
            const std::string hint = line.substr(6);
            std::string reply = answered % 7 == 6 ? anyMove(hint, static_cast<unsigned>(answered)) : hint;
            if (reply.empty()) reply = anyMove("", 0);
            if (reply.empty() || !play(reply)) {
                errors.push_back("no reply to " + line);
                send("easy");
                done = true;
                return;
            }
            ++answered;
            send(reply);
        } else if (line.compare(0, 8, "Illegal ") == 0) {
            errors.push_back(line);
        } else if (line.compare(0, 5, "pong ") == 0) {
            // The game before has ended: the next one starts from the start.
            board.setStartPosition();
            ++pongs;
        }
    }

    void run() {
        std::string pending;
        while (!stop) {
            if (!readable(fromEngine, 20)) continue;
            char buffer[4096];
            const long n = read(fromEngine, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                onLine(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    int fromEngine;
    InputLineStore& toEngine;
    int moves;
    Board board;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Standard output into a pipe while the object lives.
struct StdoutToPipe {
    StdoutToPipe() {
        ok = pipe(ends) == 0;
        if (!ok) return;
        readEnd = ends[0];
        saved = dup(1);
        dup2(ends[1], 1);
    }
    ~StdoutToPipe() {
        if (!ok) return;
        dup2(saved, 1);
        close(saved);
        close(ends[0]);
        close(ends[1]);
    }
    bool ok = false;
    int ends[2] = {-1, -1};
    int readEnd = -1;
    int saved = -1;
};

// Takes and drops whatever lines are waiting in the store.
void dropWaitingInput(InputLineStore& input) {
    char buffer[LineBufferSize];
    while (input.lineWaiting()) input.take(buffer);
}

using XboardStack = XboardFixture;

TEST_F(XboardStack, PonderingFromMoveToMoveKeepsTheStackFlat) {
#ifdef VEXLOR_SLOW_BUILD
    const int moves = 30;
#else
    const int moves = 120;
#endif
    StackProbe probe(protocol->output);
    int answered = 0;
    std::vector<std::string> errors;
    {
        // Standard output goes to the GUI thread for the length of the game
        // and comes back however the block is left.
        StdoutToPipe redirect;
        ASSERT_TRUE(redirect.ok);
        engine->output = &probe;
        GuiThread gui(redirect.readEnd, input, moves);
        for (int game = 1; game <= 50 && !gui.done; ++game) {
            protocol->handleLine("new");
            protocol->handleLine("hard");
            protocol->handleLine("nopost");
            protocol->handleLine("st 0");
            // Returns when the chain of searches ends: after "easy" from the
            // GUI, or when the game is over.
            protocol->handleLine("go");
            protocol->handleLine("ping 1");
            for (int wait = 0; wait < 10000 && gui.pongs < game; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (gui.pongs < game) break;
            // The GUI has read everything the engine sent before the pong, so
            // what it wrote in answer is in the store now: a reply to a ponder
            // search that ended by itself (it may reach depth 127 at once in
            // a simple ending) belongs to the game just left, not the next.
            dropWaitingInput(input);
        }
        gui.finish();
        engine->output = &protocol->output;
        answered = gui.answered;
        errors = gui.errors;
    }

    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_GE(answered, moves);
    ASSERT_GE(probe.frames.size(), 2u);
    std::uintptr_t low = probe.frames[0];
    std::uintptr_t high = probe.frames[0];
    for (std::uintptr_t frame : probe.frames) {
        low = std::min(low, frame);
        high = std::max(high, frame);
    }
    EXPECT_LE(high - low, 512u) << "reportBestMove moved " << (high - low) << " bytes down the stack over "
                                << probe.frames.size() << " moves";
}

}  // namespace
