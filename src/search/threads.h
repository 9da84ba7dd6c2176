// Helper threads of a multi-core search. The Engine's own thread searches and
// talks to the GUI as always; each helper searches the same root with its own
// Engine (board, ordering tables, pawn hash, key history) and shares only the
// transposition table, whose results steer the main search (the lazy
// shared-table scheme). Helpers never report and never read input; they
// start when the main search has ordered its root moves and stop before it
// reports its move.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Engine;

// Most threads a search may use (the main thread included).
inline constexpr int MaxSearchThreads = 256;

class HelperThreads {
public:
    HelperThreads() = default;
    ~HelperThreads() { resize(0); }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Stops and joins the threads there are, then starts `count` new idle
    // ones, each with its own Engine. Returns how many were started: fewer
    // when memory or the system refuses one, and those keep working.
    int resize(int count);
    int count() const { return static_cast<int>(helpers.size()); }

    // Hands every helper a copy of the main search's root (board, key
    // history, ordered root moves, switches) and the shared table, then sets
    // them searching. Call only while they are idle.
    void start(const Engine& main);

    // Tells the helpers to stop and waits until every one is idle again.
    void stop();

    // Nodes the helpers have searched since their start, as they last
    // published them (every few thousand nodes, and when they stop).
    uint64_t nodes() const;
    // Their tablebase hits, published with the node counts.
    uint64_t tbHits() const;

    // The iteration the main search has started; helpers keep ahead of it.
    void publishIteration(int iteration) { mainIteration.store(iteration, std::memory_order_relaxed); }

private:
    struct Helper {
        std::unique_ptr<Engine> engine;
        std::thread thread;
        std::atomic<uint64_t> publishedNodes{0};
        std::atomic<uint64_t> publishedTbHits{0};
    };

    // Starts one more idle helper; false (nothing added) when memory or the
    // system refuses it.
    bool addHelper(int index);
    void run(Helper& helper, int index, uint64_t seen);

    std::vector<std::unique_ptr<Helper>> helpers;
    std::mutex mutex;
    std::condition_variable wake;  // a new search (or the end) for the helpers
    std::condition_variable idle;  // a helper finished its search
    uint64_t searchNumber = 0;     // raised by every start
    int busy = 0;                  // helpers still searching
    bool quitting = false;
    std::atomic<bool> stopFlag{false};
    std::atomic<int> mainIteration{0};
};
