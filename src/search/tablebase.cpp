// The Syzygy tables through libfathom, or the stub of a build without it.
#include "search/tablebase.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/platform.h"
#include "board/bits.h"

#if VEXLOR_SYZYGY

#include <tbprobe.h>

namespace {

// The Syzygy tables go up to seven pieces: two kings and five others.
constexpr int MostTablePieces = 7;

// The folders of a path list, in order, without empty entries.
std::vector<std::string> splitFolders(const char* path) {
    std::vector<std::string> folders;
    std::string current;
    for (const char* p = path;; ++p) {
        if (*p == TablebasePathSeparator || *p == '\0') {
            if (!current.empty()) folders.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else {
            current.push_back(*p);
        }
    }
    return folders;
}

// Every way of giving one side `count` pieces besides its king, written as
// the table names write them (queens, rooks, bishops, knights, pawns).
void sideMaterials(int count, int first, std::string& prefix, std::vector<std::string>& out) {
    if (count == 0) {
        out.push_back(prefix);
        return;
    }
    static constexpr char Letters[] = "QRBNP";
    for (int i = first; i < 5; ++i) {
        prefix.push_back(Letters[i]);
        sideMaterials(count - 1, i, prefix, out);
        prefix.pop_back();
    }
}

bool isRegularFile(const std::string& name) { return lookUpFile(name.c_str()).kind == FileKind::Regular; }

// Counts the material combinations of at most `largest` pieces that have a
// file with this extension in one of the folders. The library does not say
// what it found, so the names it would look for are looked for here too;
// either side may be written first.
int countTables(const std::vector<std::string>& folders, int largest, const char* extension) {
    std::vector<std::string> sides;
    for (int count = 0; count + 2 <= largest; ++count) {
        std::string prefix;
        sideMaterials(count, 0, prefix, sides);
    }
    int found = 0;
    for (std::size_t a = 0; a < sides.size(); ++a) {
        for (std::size_t b = a; b < sides.size(); ++b) {
            const std::size_t pieces = sides[a].size() + sides[b].size() + 2;
            if (pieces < 3 || pieces > static_cast<std::size_t>(largest)) continue;
            const std::string names[2] = {"K" + sides[a] + "vK" + sides[b], "K" + sides[b] + "vK" + sides[a]};
            bool present = false;
            for (const std::string& folder : folders) {
                for (const std::string& name : names)
                    if (isRegularFile(folder + "/" + name + extension)) present = true;
                if (present) break;
            }
            if (present) ++found;
        }
    }
    return found;
}

bool isEmptyPath(const char* path) { return path[0] == '\0' || std::strcmp(path, "<empty>") == 0; }

// Most pieces of the tables in memory, 0 when there are none. The library's
// TB_LARGEST is not enough: clearing its path leaves it unchanged.
int largestLoaded = 0;

// The square behind a pawn that has just advanced two squares, when a pawn
// of the side to move can take it there (the library's numbering is the
// engine's: a1 = 0, h8 = 63); 0 for none. A FEN may name a square without
// such a pawn, which the library must not be given.
unsigned enPassantSquare(const Board& board) {
    if (board.epFile == 0) return 0;
    const int us = board.sideToMove;
    const int target = makeSquare(board.epFile - 1, us == White ? 5 : 2);
    const int pushed = us == White ? target - 8 : target + 8;
    if (!(board.pieceBB[flipColor(us)][Pawn] & SquareBit[pushed])) return 0;
    if (!(PawnAttacks[flipColor(us)][target] & board.pieceBB[us][Pawn])) return 0;
    return static_cast<unsigned>(target);
}

Bitboard bothSides(const Board& board, int type) {
    return board.pieceBB[White][type] | board.pieceBB[Black][type];
}

// The engine's promotion piece for the library's code.
int promotionPiece(unsigned code) {
    switch (code) {
    case TB_PROMOTES_QUEEN: return Queen;
    case TB_PROMOTES_ROOK: return Rook;
    case TB_PROMOTES_BISHOP: return Bishop;
    case TB_PROMOTES_KNIGHT: return Knight;
    default: return NoPiece;
    }
}

// The library stops the program on a position it cannot have (a king
// missing or doubled), so those are never handed to it.
bool probeable(const Board& board) {
    return board.castlingRights == 0 && countBits(board.occupied) <= largestLoaded &&
           countBits(board.pieceBB[White][King]) == 1 && countBits(board.pieceBB[Black][King]) == 1;
}

// The path the tables in memory came from, and what its load found.
std::string loadedPath;
TablebaseLoad lastLoad;

// The library is only ever given a new path, never freed: in the installed
// version tb_free leaves it unable to load again, and an empty path frees
// the tables but keeps TB_LARGEST, hence largestLoaded.
TablebaseLoad loadFolders(const char* path) {
    TablebaseLoad result;
    largestLoaded = 0;
    tb_init("");
    if (isEmptyPath(path)) return result;

    std::vector<std::string> folders;
    for (const std::string& folder : splitFolders(path)) {
        if (lookUpFile(folder.c_str()).kind == FileKind::Directory) {
            folders.push_back(folder);
            continue;
        }
        if (result.missingFolders++ == 0) {
            std::strncpy(result.firstMissing, folder.c_str(), TbFolderTextSize - 1);
            result.firstMissing[TbFolderTextSize - 1] = '\0';
        }
    }
    if (folders.empty()) return result;

    // The library is given the folders that exist, in their order.
    std::string existing;
    for (const std::string& folder : folders) {
        if (!existing.empty()) existing.push_back(TablebasePathSeparator);
        existing += folder;
    }
    if (!tb_init(existing.c_str())) {
        tb_init("");
        result.failed = true;
        return result;
    }
    result.largest = static_cast<int>(TB_LARGEST);
    if (result.largest > MostTablePieces) result.largest = MostTablePieces;
    largestLoaded = result.largest;
    result.wdlTables = countTables(folders, result.largest, ".rtbw");
    result.dtzTables = countTables(folders, result.largest, ".rtbz");
    return result;
}

}  // namespace

bool tablebasesBuiltIn() { return true; }

// The same path again keeps the tables in memory.
TablebaseLoad loadTablebases(const char* path) {
    const std::string wanted = isEmptyPath(path) ? std::string() : std::string(path);
    if (wanted == loadedPath && !wanted.empty()) return lastLoad;
    lastLoad = loadFolders(path);
    loadedPath = lastLoad.largest > 0 ? wanted : std::string();
    return lastLoad;
}

int tablebaseLargest() { return largestLoaded; }

// Debian's libfathom maps a table on its first probe without guarding the
// mapping against other threads: helpers probing the same fresh table at once
// crashed inside the library (seen under AddressSanitizer). Every probe
// therefore goes through the library one at a time.
namespace {
std::mutex probeLock;
}  // namespace

TbOutcome probeWdl(const Board& board) {
    if (!probeable(board)) return TbOutcome::Failed;
    const std::lock_guard<std::mutex> oneAtATime(probeLock);
    const unsigned wdl =
        tb_probe_wdl(board.colourBB[White], board.colourBB[Black], bothSides(board, King), bothSides(board, Queen),
                     bothSides(board, Rook), bothSides(board, Bishop), bothSides(board, Knight),
                     bothSides(board, Pawn), 0, 0, enPassantSquare(board), board.sideToMove == White);
    if (wdl == TB_RESULT_FAILED) return TbOutcome::Failed;
    return static_cast<TbOutcome>(wdl);
}

bool probeRoot(const Board& board, const MoveEntry* moves, int count, TbMoveValue* values) {
    if (!probeable(board) || count <= 0) return false;
    unsigned results[TB_MAX_MOVES];
    const std::lock_guard<std::mutex> oneAtATime(probeLock);
    const unsigned root = tb_probe_root(board.colourBB[White], board.colourBB[Black], bothSides(board, King),
                                        bothSides(board, Queen), bothSides(board, Rook), bothSides(board, Bishop),
                                        bothSides(board, Knight), bothSides(board, Pawn), board.halfMoveClock, 0,
                                        enPassantSquare(board), board.sideToMove == White, results);
    if (root == TB_RESULT_FAILED || root == TB_RESULT_CHECKMATE || root == TB_RESULT_STALEMATE) return false;

    for (int k = 0; k < count; ++k) values[k] = TbMoveValue{};
    for (int r = 0; r < TB_MAX_MOVES && results[r] != TB_RESULT_FAILED; ++r) {
        const unsigned result = results[r];
        const int from = static_cast<int>(TB_GET_FROM(result));
        const int to = static_cast<int>(TB_GET_TO(result));
        const int promotion = promotionPiece(TB_GET_PROMOTES(result));
        for (int k = 0; k < count; ++k) {
            const Move move = moves[k].move;
            if (moveFrom(move) == from && moveTo(move) == to && movePromotion(move) == promotion) {
                values[k].outcome = static_cast<TbOutcome>(TB_GET_WDL(result));
                values[k].dtz = static_cast<int>(TB_GET_DTZ(result));
                break;
            }
        }
    }
    // Every legal move must have its value, or the ranking would drop moves.
    for (int k = 0; k < count; ++k)
        if (values[k].outcome == TbOutcome::Failed) return false;
    return true;
}

#else

bool tablebasesBuiltIn() { return false; }

// Without the library nothing is loaded; what the folders hold is not
// looked at.
TablebaseLoad loadTablebases(const char*) { return TablebaseLoad{}; }

int tablebaseLargest() { return 0; }

TbOutcome probeWdl(const Board&) { return TbOutcome::Failed; }

bool probeRoot(const Board&, const MoveEntry*, int, TbMoveValue*) { return false; }

#endif
