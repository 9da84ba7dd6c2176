/*
 * Test helpers that build the board tables, write and read temporary files, find legal moves by
 * coordinate text, and run the real book builder on PGN text. buildFromPgn writes the PGN to a
 * process-specific temporary file, runs buildBookOnBoard, reads the output back as bytes and
 * parses them into an OpeningBook. Tests can then check both the raw image, through u32At and
 * u64At, and the loaded book. randomGamesPgn makes such PGN from a seeded generator, playing every
 * move on a board so the SAN fits the position apart from deliberate noise.
 */
#include "bookhelpers.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "board/makemove.h"
#include "board/move.h"
#include "book/bookbuilder.h"
#include "book/san.h"

namespace booktest {

void ensureTables() {
    static bool built = false;
    if (!built) {
        initBoardTables();
        built = true;
    }
}

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "vexlor_book_" + std::to_string(getpid()) + "_" + name;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode writes "\r\n" and NUL bytes exactly as given, and trunc drops whatever an
    // earlier test left under the same path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Move legalMove(Board& board, const char* coordinate) {
    MoveEntry moves[MaxMoves];
    // Only legal moves are listed, so a coordinate text that names a move leaving the king in
    // check yields NullMove.
    int count = generateLegalMoves(board, moves, isInCheck(board));
    char text[MoveTextSize];
    for (int i = 0; i < count; ++i)
        if (std::strcmp(moveToText(moves[i].move, board.chess960, text), coordinate) == 0) return moves[i].move;
    return NullMove;
}

Board boardAfter(const std::vector<const char*>& moves) {
    ensureTables();
    Board board;
    board.setStartPosition();
    for (const char* text : moves) {
        Move move = legalMove(board, text);
        // A text that matches no legal move is reported as a test failure naming that text.
        EXPECT_NE(move, NullMove) << text;
        UndoInfo undo;
        makeMove(board, move, undo);
    }
    return board;
}

BuiltBook buildFromPgn(const std::string& pgn, int depth, int count) {
    ensureTables();
    std::string pgnPath = tempPath("input.pgn");
    std::string bookPath = tempPath("output.bin");
    writeFile(pgnPath, pgn);
    // Removing a leftover output first means a build that writes nothing leaves bytes empty,
    // instead of reading an earlier test's book.
    std::remove(bookPath.c_str());
    BuiltBook built;
    Board board;
    built.result = buildBookOnBoard(board, pgnPath.c_str(), bookPath.c_str(), depth, count);
    built.bytes = readFile(bookPath);
    bool truncated = false;
    // An empty image is not parsed, so a failed build gives its result, empty bytes and a default
    // book.
    if (!built.bytes.empty()) {
        EXPECT_EQ(built.book.fromBytes(built.bytes.data(), built.bytes.size(), truncated), 1);
        EXPECT_FALSE(truncated);
    }
    std::remove(pgnPath.c_str());
    std::remove(bookPath.c_str());
    return built;
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Bytes are taken from the highest offset down, so the byte at offset ends lowest: 01 02 03 04
    // gives 0x04030201. at() throws std::out_of_range past the end.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes.at(offset + static_cast<std::size_t>(i));
    return value;
}

std::uint64_t u64At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(u32At(bytes, offset)) | static_cast<std::uint64_t>(u32At(bytes, offset + 4))
                                                                  << 32;
}

std::string randomGamesPgn(std::mt19937& random, int games, int maxPlies, int spread, bool noise) {
    ensureTables();
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    std::string pgn;
    for (int g = 0; g < games; ++g) {
        const char* result = results[random() % 4];
        pgn += "[Event \"random\"]\n";
        // The result token is always written after the moves, but about one game in eight has no
        // Result tag.
        if (random() % 8 != 0) pgn += std::string("[Result \"") + result + "\"]\n";
        pgn += "\n";
        Board board;
        board.setStartPosition();
        // maxPlies must be positive: for example, maxPlies 10 gives 1 to 10 plies.
        int plies = 1 + static_cast<int>(random() % static_cast<unsigned>(maxPlies));
        std::string line;
        for (int ply = 0; ply < plies; ++ply) {
            MoveEntry moves[MaxMoves];
            int count = generateLegalMoves(board, moves, isInCheck(board));
            if (count == 0) break;
            // With spread 1 each game plays the generator's first legal move every time, so all
            // games share one line; spread must be at least 1.
            Move move = moves[random() % static_cast<unsigned>(std::min(count, spread))].move;
            char san[SanTextSize];
            moveToSan(board, move, san);
            if (ply % 2 == 0) line += std::to_string(ply / 2 + 1) + ". ";
            // Only the text is replaced; the real move is still played below, so the SAN of later
            // moves still fits the true position.
            if (noise && random() % 40 == 0) std::strcpy(san, random() % 2 ? "Qz9" : "O-O+");
            line += san;
            line += ' ';
            if (noise) {
                switch (random() % 12) {
                case 0: line += "{a comment (with parentheses)} "; break;
                case 1:
                    line += '(';
                    line += std::to_string(ply / 2 + 1);
                    line += ". a3 {x} (b3 c3) h6) ";
                    break;
                case 2:
                    line += '$';
                    line += std::to_string(random() % 20);
                    line += ' ';
                    // A glyph after White's move is followed by "n... " before Black's move, since
                    // the reader does not take Black's move after a glyph without its own number.
                    if (ply % 2 == 0) line += std::to_string(ply / 2 + 1) + "... ";
                    break;
                default: break;
                }
            }
            if (line.size() > 70) {
                pgn += line + "\n";
                line.clear();
            }
            UndoInfo undo;
            makeMove(board, move, undo);
        }
        pgn += line + result + "\n\n";
    }
    return pgn;
}

}  // namespace booktest
