// Time control: the budget of one search and poll, the per-node check of the
// limits that also lets the front end read standard input during a search.
#include <cstdint>

#include "base/clock.h"
#include "search/engine.h"

namespace {

// Rounds to single precision even where the compiler keeps wider
// intermediates (x87 in the 32-bit build), so all builds budget alike.
float single(float value) {
    volatile float stored = value;
    return stored;
}

// Truncates a non-negative budget into the unsigned 32-bit range.
uint32_t truncateBudget(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return 4294967295u;
    return static_cast<uint32_t>(value);
}

// Moves the budget plans for when the time control gives no count.
constexpr int MovesPlannedWithoutCount = 30;

}  // namespace

void Engine::startClock() {
    const int64_t now = wallClockMicroseconds();
    searchStart[0] = now / 1000000;
    searchStart[1] = now % 1000000;
}

double Engine::elapsedMicroseconds() const {
    const double nowMicros = static_cast<double>(wallClockMicroseconds());
    const double startMicros =
        static_cast<double>(searchStart[0]) * 1000000.0 + static_cast<double>(searchStart[1]);
    return nowMicros - startMicros;
}

// A depth outside 1..127 (which front ends should not send) is clamped: the
// table stores depths of at most 127 plies.
int Engine::iterationLimit() const {
    if (searchMode != ModeFixedDepth) return MaxIteration;
    return depthLimit < 1 ? 1 : depthLimit > MaxIteration ? MaxIteration : depthLimit;
}

// Step 1: the move time is the budget of modes 0-2 (modes 0 and 1 never look
// at it); analysis gets the largest value. Step 2: on the clock, a share of
// the remaining time plus the increment. Step 3: the first ten searches of a
// game get more (twice for the first, down to 1.1 times), since the opening
// positions decide much and the clock is full. Step 4 caps the result.
void Engine::computeTimeBudget() {
    timeBudget = static_cast<uint32_t>(moveTime);
    if (searchMode == ModeInfinite) timeBudget = 4294967295u;
    if (searchMode != ModeClock) return;

    const int side = board.sideToMove;
    const int n = movesToGo;
    // Overhead beyond the default is time the engine never gets: it is
    // taken from the clock for each move planned ahead, and from the
    // increment of this move.
    const int excess = moveOverhead > DefaultMoveOverhead ? moveOverhead - DefaultMoveOverhead : 0;
    const int plannedMoves = n > 0 ? n : MovesPlannedWithoutCount;
    float t = clock[side];
    int inc = increment[side];
    if (excess > 0) {
        const float usable = single(t - static_cast<float>(excess) * static_cast<float>(plannedMoves));
        t = usable > 0.0f ? usable : 0.0f;
        inc = inc > excess ? inc - excess : 0;
    }
    float budget;
    if (n == 0 && inc > 0)
        budget = single(single(t * 33.333336f) + single(static_cast<float>(inc) * 1000.0f));
    else if (n == 0)
        budget = single(t * 25.0f);
    else if (n == 1)
        budget = single(t * 500.0f);
    else
        budget = single(single(t * 1000.0f) / static_cast<float>(n));
    timeBudget = truncateBudget(budget);

    if (searchCount <= 9) {
        const float factor = single(2.0f - single(0.1f * static_cast<float>(searchCount)));
        timeBudget = truncateBudget(single(static_cast<float>(timeBudget) * factor));
    }

    // Step 4: never plan past half the clock less the move overhead. The
    // shares above can exceed the clock itself (one move to go in the first
    // searches, or an increment larger than what is left), and spending a
    // whole increment on a nearly empty clock lets the GUI's latency drain it.
    const float reserveMicros = single(static_cast<float>(moveOverhead) * 1000.0f);
    const uint32_t ceiling = truncateBudget(single(single(clock[side] * 500.0f) - reserveMicros));
    if (timeBudget > ceiling) timeBudget = ceiling;
}

// The slow path of poll, once per pollInterval calls: the wall clock and
// standard input.
int Engine::pollClockAndInput() {
    pollCounter -= pollInterval;
    // A helper thread publishes its count, stops with the main search (or
    // leaves an iteration the main search has reached) and never looks at
    // the clock or the input.
    if (helperStop != nullptr) {
        helperNodes->store(nodes, std::memory_order_relaxed);
        if (!helperStop->load(std::memory_order_relaxed) &&
            mainIteration->load(std::memory_order_relaxed) < helperIteration)
            return 1;
        stopReason = StopNormal;
        return 0;
    }
    if (!pondering) {
        if (searchMode == ModeNodeLimit) {
            if (nodes >= nodeLimit) {
                stopReason = StopNormal;
                return 0;
            }
        } else if (searchMode != ModeFixedDepth) {
            const uint32_t elapsed = static_cast<uint32_t>(static_cast<int64_t>(elapsedMicroseconds()));
            if (elapsed >= timeBudget) {
                stopReason = StopNormal;
                return 0;
            }
        }
    }
    if (output->inputWaiting()) {
        output->pollInput();
        return stopReason == StopNone ? 1 : 0;
    }
    return 1;
}
