// Aspiration windows of the root search: from the sixth iteration each line
// is searched in a narrow window around its previous score, widened on the
// failing side with a doubling step until the score falls inside.
#pragma once

#include "search/score.h"

struct AspirationWindow {
    static constexpr int Infinite = InfiniteScore;
    static constexpr int InitialDelta = 30;
    static constexpr int Widest = 640;  // a doubled step beyond this opens that side fully
    static constexpr int FirstNarrowIteration = 6;

    int low = -Infinite;
    int high = Infinite;
    int delta = InitialDelta;

    // The first window of an iteration around the line's previous score.
    static AspirationWindow around(int iteration, int previousScore) {
        AspirationWindow window;
        if (iteration >= FirstNarrowIteration) {
            window.low = previousScore - InitialDelta > -Infinite ? previousScore - InitialDelta : -Infinite;
            window.high = previousScore + InitialDelta < Infinite ? previousScore + InitialDelta : Infinite;
        }
        return window;
    }

    // Classifies a score against the window (open only strictly between its
    // ends) and, after a fail, widens the window for the next search.
    // Returns BoundExact, BoundLower (fail high) or BoundUpper (fail low).
    int update(int score) {
        if (score > low && score < high) return BoundExact;
        const int widened = 2 * delta;
        int bound;
        if (score >= high) {
            bound = BoundLower;
            high = widened > Widest ? Infinite : (high + delta < Infinite ? high + delta : Infinite);
        } else {
            bound = BoundUpper;
            low = widened > Widest ? -Infinite : (low - delta > -Infinite ? low - delta : -Infinite);
        }
        delta = widened;
        // A mate score gains nothing from a narrow window.
        if (isMateScore(score)) {
            low = -Infinite;
            high = Infinite;
            delta = Widest + 1;
        }
        return bound;
    }
};
