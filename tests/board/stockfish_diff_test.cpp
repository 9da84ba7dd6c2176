// Differential test against Stockfish: per-move perft counts (divide) of
// positions reached by random playouts from the standard start and from
// random Chess960 starts, and of positions whose castling rook is not the
// outermost rook on its side, must agree move by move.
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board_fixture.h"
#include "support/child.h"

namespace {

constexpr const char* StockfishPath = "/usr/games/stockfish";

// Debian's stockfish is a Linux program: a Windows test program under wine
// can start it, but does not get its output through the pipes.
#ifdef _WIN32
#define SKIP_WITHOUT_STOCKFISH() GTEST_SKIP() << "the Linux stockfish cannot be driven through pipes from Windows"
#else
#define SKIP_WITHOUT_STOCKFISH() \
    if (!std::filesystem::exists(StockfishPath)) GTEST_SKIP() << "stockfish is not installed"
#endif

#ifdef VEXLOR_SLOW_BUILD
constexpr int PositionsPerStart = 50;
constexpr int DivideDepth = 2;
constexpr int InnerRookDepth = 3;
#else
constexpr int PositionsPerStart = 250;
constexpr int DivideDepth = 3;
constexpr int InnerRookDepth = 4;
#endif

// A Stockfish process driven through two pipes.
class Stockfish {
public:
    bool start() {
        if (!child.start(StockfishPath, {}, "", false)) return false;
        send("uci");
        if (!waitFor("uciok")) return false;
        send("setoption name UCI_Chess960 value true");
        send("isready");
        return waitFor("readyok");
    }

    ~Stockfish() {
        if (child.started()) {
            send("quit");
            child.closeInput();
            child.waitUntil(monotonicSeconds() + 10.0);
        }
    }

    // Per-move counts of "go perft depth" on a FEN.
    std::map<std::string, unsigned long long> divide(const std::string& fen, int depth) {
        send("position fen " + fen);
        send("go perft " + std::to_string(depth));
        std::map<std::string, unsigned long long> counts;
        std::string line;
        while (nextLine(line)) {
            if (line.rfind("Nodes searched", 0) == 0) break;
            char move[16];
            unsigned long long count;
            if (std::sscanf(line.c_str(), "%15[a-h1-8qrbn]: %llu", move, &count) == 2) counts[move] = count;
        }
        return counts;
    }

private:
    void send(const std::string& command) { child.write(command + "\n"); }
    bool waitFor(const std::string& token) {
        std::string line;
        while (nextLine(line))
            if (line.rfind(token, 0) == 0) return true;
        return false;
    }
    // The next line of output, waiting up to a minute for it.
    bool nextLine(std::string& line) {
        while (true) {
            const std::size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const long n = child.read(ChildProcess::Output, buffer, sizeof buffer, monotonicSeconds() + 60.0);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    ChildProcess child;
    std::string pending;
};

// The FEN with Shredder castling letters (rook files), unambiguous for any
// Chess960 rook placement.
std::string shredderFen(const Board& board) {
    char buffer[FenBufferSize];
    boardToFen(board, 0, buffer);
    std::string fen = buffer;
    std::string rights;
    const struct {
        int right, wing, colour;
        char base;
    } order[] = {{WhiteKingSideRight, KingSide, White, 'A'},
                 {WhiteQueenSideRight, QueenSide, White, 'A'},
                 {BlackKingSideRight, KingSide, Black, 'a'},
                 {BlackQueenSideRight, QueenSide, Black, 'a'}};
    for (const auto& o : order)
        if (board.castlingRights & o.right)
            rights += static_cast<char>(o.base + fileOf(board.castleRookSquare[o.wing][o.colour]));
    if (rights.empty()) rights.push_back('-');
    const auto first = fen.find(' ', fen.find(' ') + 1);
    const auto second = fen.find(' ', first + 1);
    return fen.substr(0, first + 1) + rights + fen.substr(second);
}

std::map<std::string, unsigned long long> ourDivide(Board& board, int depth) {
    MoveEntry legal[MaxMoves];
    const int count = generateLegalMoves(board, legal, isInCheck(board));
    std::map<std::string, unsigned long long> counts;
    for (int i = 0; i < count; ++i) {
        UndoInfo undo;
        makeMove(board, legal[i].move, undo);
        char text[MoveTextSize];
        counts[moveToText(legal[i].move, 1, text)] = depth == 1 ? 1 : countPerft(board, depth - 1);
        unmakeMove(board, legal[i].move, undo);
    }
    return counts;
}

// A random Chess960 start: bishops on opposite colours, then queen and
// knights, then rook, king, rook on the three squares left.
std::string randomChess960Start(std::mt19937& random) {
    char rank[9] = "........";
    auto freeSquares = [&] {
        std::string squares;
        for (int f = 0; f < 8; ++f)
            if (rank[f] == '.') squares += static_cast<char>('0' + f);
        return squares;
    };
    rank[2 * (random() % 4)] = 'b';
    rank[2 * (random() % 4) + 1] = 'b';
    for (char piece : {'q', 'n', 'n'}) {
        const std::string squares = freeSquares();
        rank[squares[random() % squares.size()] - '0'] = piece;
    }
    const std::string rest = freeSquares();
    rank[rest[0] - '0'] = 'r';
    rank[rest[1] - '0'] = 'k';
    rank[rest[2] - '0'] = 'r';
    std::string white = rank;
    for (char& c : white) c = static_cast<char>(c - 'a' + 'A');
    return std::string(rank) + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1";
}

// Plays up to `plies` random legal moves.
void randomPlayout(Board& board, std::mt19937& random, int plies) {
    for (int ply = 0; ply < plies; ++ply) {
        MoveEntry legal[MaxMoves];
        const int count = generateLegalMoves(board, legal, isInCheck(board));
        if (count == 0) return;
        UndoInfo undo;
        makeMove(board, legal[random() % count].move, undo);
    }
}

}  // namespace

TEST_F(BoardTest, DivideAgreesWithStockfishOnRandomPositions) {
    SKIP_WITHOUT_STOCKFISH();
    Stockfish stockfish;
    ASSERT_TRUE(stockfish.start());
    std::mt19937 random(20240611);
    int compared = 0;
    unsigned long long totalNodes = 0;
    int withCastling = 0;
    for (int startKind = 0; startKind < 2; ++startKind) {
        for (int i = 0; i < PositionsPerStart; ++i) {
            const std::string start = startKind == 0 ? StartFen : randomChess960Start(random);
            Board board = fromFen(start);
            randomPlayout(board, random, static_cast<int>(random() % 80));
            const std::string fen = shredderFen(board);
            const auto ours = ourDivide(board, DivideDepth);
            const auto theirs = stockfish.divide(fen, DivideDepth);
            ASSERT_EQ(ours, theirs) << "start " << start << "\nposition " << fen;
            ++compared;
            for (const auto& [move, count] : ours) totalNodes += count;
            withCastling += board.castlingRights != 0;
        }
    }
    EXPECT_EQ(compared, 2 * PositionsPerStart);
    // The sample is not degenerate: real trees, castling rights often left.
    EXPECT_GT(totalNodes, (DivideDepth >= 3 ? 1000ull : 100ull) * compared);
    EXPECT_GT(withCastling, compared / 4);
}

// Both colours and both wings, the right given by the inner rook's file while
// a second rook stands further out: king and rook crossing, swapping squares
// (f1/g1, d1/c1), a rook that stays on its target (f8), and open lines where
// the castling path comes under attack and either rook can be taken.
TEST_F(BoardTest, DivideAgreesWithStockfishWhenTheCastlingRookIsTheInnerOne) {
    SKIP_WITHOUT_STOCKFISH();
    Stockfish stockfish;
    ASSERT_TRUE(stockfish.start());
    const char* const positions[] = {
        "rr2kbn1/pppqpppp/2n5/3p4/8/5N2/PPPPBPPP/1NBQK1RR w Gb - 0 1",
        "1nbqk1rr/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/RR2KBN1 b Bg - 0 1",
        "rrk1qbbn/pppppppp/8/8/8/8/PPPPPPPP/NBBQ1KRR w Gb - 0 1",
        "qbbk1r1r/pppppppp/8/8/8/8/PPPPPPPP/R1RK1BBQ b Cf - 0 1",
        "rr2k1r1/p4ppp/8/3q4/8/8/P4PPP/1R2K1RR w Gb - 0 1",
    };
    for (const char* fen : positions) {
        Board board = fromFen(fen);
        // The side to move can castle with its inner rook at once.
        MoveEntry legal[MaxMoves];
        const int count = generateLegalMoves(board, legal, isInCheck(board));
        int castlings = 0;
        for (int i = 0; i < count; ++i) castlings += isCastle(legal[i].move) ? 1 : 0;
        EXPECT_EQ(castlings, 1) << fen;
        EXPECT_EQ(ourDivide(board, InnerRookDepth), stockfish.divide(fen, InnerRookDepth)) << fen;
    }
}
