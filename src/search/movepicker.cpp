// The staged move picker and the ordering scores of every move list.
#include "search/movepicker.h"

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/engine.h"

int captureScore(Move move) {
    // The victim is weighted 16 times so that it dominates the ordering. For a victim worth V and
    // an attacker worth A the score is CaptureScoreBase + 16V − A, so among captures of equal
    // victims the cheaper attacker comes first. The promotion piece counts like a second victim.
    return CaptureScoreBase + 16 * PieceValue[moveCaptured(move)] - PieceValue[movePiece(move)] +
           16 * PieceValue[movePromotion(move)];
}

namespace {

bool isQueenPromotion(Move move) { return movePromotion(move) == Queen; }

// Winning or equal by the piece values alone, or not losing by exchange.
bool isGoodCapture(const Board& board, Move move) {
    // A victim worth at least its attacker passes without the exchange evaluation. Only the other
    // captures pay for staticExchange.
    if (PieceValue[moveCaptured(move)] >= PieceValue[movePiece(move)]) return true;
    return staticExchange(board, move) >= 0;
}

}  // namespace

// This is an insertion sort into descending score. Because the comparison is strict, entries with
// equal scores keep their generated order.
void sortMoves(MoveEntry* entries, int count) {
    for (int i = 1; i < count; ++i) {
        const MoveEntry entry = entries[i];
        int j = i;
        while (j > 0 && entries[j - 1].score < entry.score) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = entry;
    }
}

void scoreQuiescenceMoves(MoveEntry* entries, int count, int colour, const HistoryTable& history) {
    for (int i = 0; i < count; ++i) {
        const Move move = entries[i].move;
        // Captures and queen promotions score by captureScore. Under-promotions get
        // QuiescenceNeverScore, and quiet moves are ranked by history above QuietScoreBase.
        if (isCapture(move) || isQueenPromotion(move))
            entries[i].score = captureScore(move);
        else if (isPromotion(move))
            entries[i].score = QuiescenceNeverScore;
        else
            entries[i].score = history[colour][movePiece(move)][moveTo(move)] + QuietScoreBase;
    }
    sortMoves(entries, count);
}

void scoreQuiescenceCaptures(MoveEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        const Move move = entries[i].move;
        if (isCapture(move) || isQueenPromotion(move)) {
            // No exchange evaluation is done here: a capture by a piece worth more than its victim
            // scores QuiescenceLosingScore, whatever the exchange would show.
            if (PieceValue[moveCaptured(move)] >= PieceValue[movePiece(move)])
                entries[i].score = captureScore(move);
            else
                entries[i].score = QuiescenceLosingScore;
        } else {
            entries[i].score = QuiescenceNeverScore;
        }
    }
    sortMoves(entries, count);
}

void MovePicker::init(Move hash, int nodePly, int inCheck) {
    nextStage = inCheck ? Stage::EvasionHashMove : Stage::HashMove;
    // stage stays Done until nextMove first returns a move. Being in check selects the evasion
    // path, which is a single generated list.
    stage = Stage::Done;
    ply = nodePly;
    hashMove = hash;
}

Move MovePicker::nextMove(Engine& engine) {
    const Board& board = engine.board;
    // Each case either returns a move or sets nextStage and breaks back into the loop. stage names
    // the stage of the move just returned. A return of 0 means the moves are exhausted.
    for (;;) {
        switch (nextStage) {
        case Stage::HashMove:
        case Stage::EvasionHashMove:
            // The table's move is tried before anything is generated: it cuts
            // off often enough that generation is frequently avoided.
            stage = nextStage;
            nextStage = nextStage == Stage::HashMove ? Stage::GenerateCaptures : Stage::GenerateEvasions;
            if (hashMove && isPseudoLegal(board, hashMove)) return hashMove;
            // When the hash move does not fit this board it is cleared, so that the later
            // duplicate checks match no real move.
            hashMove = 0;
            break;

        case Stage::GenerateCaptures: {
            // Good captures are read upward from index 0. Losing ones are parked downward from
            // MaxMoves − 1, in sorted order, with badCursor pointing at the next free slot below
            // them.
            badCursor = MaxMoves - 1;
            cursor = 0;
            const int count = generateCaptures(board, moves.moves);
            moves.count = count;
            for (int i = 0; i < count; ++i) {
                const Move move = moves.moves[i].move;
                moves.moves[i].score =
                    isCapture(move) || isQueenPromotion(move) ? captureScore(move) : UnderPromotionScore;
            }
            sortMoves(moves.moves, count);
            // An empty capture list goes straight to the killers.
            nextStage = count ? Stage::GoodCaptures : Stage::Killer1;
            break;
        }

        case Stage::GoodCaptures:
            stage = Stage::GoodCaptures;
            while (cursor < static_cast<uint32_t>(moves.count)) {
                const MoveEntry entry = moves.moves[cursor++];
                // The hash move was already returned in its own stage.
                if (entry.move == hashMove) continue;
                if (isGoodCapture(board, entry.move)) return entry.move;
                // Losing captures wait until after the quiet moves.
                moves.moves[badCursor--] = entry;
            }
            nextStage = Stage::Killer1;
            break;

        case Stage::Killer1:
            stage = Stage::Killer1;
            // Both killers are kept so that the Quiets stage can skip them, whether or not they
            // were legal here.
            killer1 = engine.killers[ply][0];
            killer2 = engine.killers[ply][1];
            nextStage = Stage::Killer2;
            if (killer1 && killer1 != hashMove && isPseudoLegal(board, killer1)) return killer1;
            break;

        case Stage::Killer2:
            stage = Stage::Killer2;
            nextStage = Stage::GenerateQuiets;
            if (killer2 && killer2 != hashMove && isPseudoLegal(board, killer2)) return killer2;
            break;

        case Stage::GenerateQuiets: {
            // Quiets fill the room between the captures and the losing
            // captures parked at the top of the list, and never more.
            MoveEntry* first = moves.moves + moves.count;
            // The room is badCursor + 1 − moves.count. For example, with 10 captures generated and
            // 3 of them parked, badCursor is MaxMoves − 4 and the quiets get MaxMoves − 13 slots.
            const int count = generateQuiets(board, first, static_cast<int>(badCursor) + 1 - moves.count);
            const int colour = board.sideToMove;
            for (int i = 0; i < count; ++i) {
                const Move move = first[i].move;
                first[i].score = engine.history[colour][movePiece(move)][moveTo(move)] + QuietScoreBase;
            }
            sortMoves(first, count);
            moves.count += count;
            if (count) {
                nextStage = Stage::Quiets;
            } else {
                // No quiet move: go straight to the losing captures.
                cursor = MaxMoves - 1;
                // moves.count now serves as the lower bound of the downward walk. BadCaptures
                // reads indices MaxMoves − 1 down to badCursor + 1, the first-parked
                // (best-scoring) losing capture first.
                moves.count = static_cast<int32_t>(badCursor);
                nextStage = Stage::BadCaptures;
            }
            break;
        }

        case Stage::Quiets:
            stage = Stage::Quiets;
            while (cursor < static_cast<uint32_t>(moves.count)) {
                const Move move = moves.moves[cursor++].move;
                // Moves already returned as the hash move or as a killer are skipped here.
                if (move == hashMove || move == killer1 || move == killer2) continue;
                return move;
            }
            cursor = MaxMoves - 1;
            moves.count = static_cast<int32_t>(badCursor);
            nextStage = Stage::BadCaptures;
            break;

        case Stage::BadCaptures:
            stage = Stage::BadCaptures;
            // The cursor walks downward and stops at badCursor, the last slot that was free, so
            // every parked capture is read exactly once.
            while (cursor > static_cast<uint32_t>(moves.count)) {
                const Move move = moves.moves[cursor--].move;
                if (move == hashMove) continue;
                return move;
            }
            nextStage = Stage::Done;
            break;

        case Stage::GenerateEvasions: {
            const int count = generateEvasions(board, moves.moves);
            moves.count = count;
            const int colour = board.sideToMove;
            const Move k1 = engine.killers[ply][0];
            const Move k2 = engine.killers[ply][1];
            for (int i = 0; i < count; ++i) {
                const Move move = moves.moves[i].move;
                int score;
                // Captures and queen promotions go first by captureScore. The two killers get
                // fixed scores, and the rest are ranked by history.
                if (isCapture(move) || isQueenPromotion(move))
                    score = captureScore(move);
                else if (move == k1)
                    score = EvasionKiller1Score;
                else if (move == k2)
                    score = EvasionKiller2Score;
                else
                    score = engine.history[colour][movePiece(move)][moveTo(move)] + QuietScoreBase;
                moves.moves[i].score = score;
            }
            sortMoves(moves.moves, count);
            cursor = 0;
            // No evasion leaves nothing to return: the next loop pass reaches Done and returns 0.
            nextStage = count ? Stage::Evasions : Stage::Done;
            break;
        }

        case Stage::Evasions:
            stage = Stage::Evasions;
            while (cursor < static_cast<uint32_t>(moves.count)) {
                const Move move = moves.moves[cursor++].move;
                // The hash move was already returned in EvasionHashMove.
                if (move == hashMove) continue;
                return move;
            }
            nextStage = Stage::Done;
            break;

        // Done and any later call end here, each returning 0.
        default: stage = Stage::Done; return 0;
        }
    }
}
