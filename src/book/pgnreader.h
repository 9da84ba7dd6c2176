// Reading PGN game collections for book building: a character-driven state
// machine that collects the first moves of every game as text, with the
// game's result from its "Result" tag, and hands each game that reaches the
// requested depth to a handler.
//
// A damaged game does not take the following games with it: a game holding
// a NUL byte, an unclosed comment or variation, or move text that runs into
// the next game's tags without a result, is dropped when the next game
// starts (a line beginning with an "[Event" tag pair, or any tag line after
// a blank line), and reading goes on from there. skippedGames() counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Longest game prefix the reader keeps (plies) and move text kept per ply.
inline constexpr int PgnMaxMoves = 32;
inline constexpr int PgnMoveTextLength = 9;  // longer texts are cut
inline constexpr int PgnReadSize = 4096;     // one read: up to 4095 characters

// The game being read.
struct PgnGame {
    char moves[PgnMaxMoves][PgnMoveTextLength + 1] = {};
    std::uint32_t moveCount = 0;
    std::int32_t blackWins = 0;
    std::int32_t whiteWins = 0;
    std::int32_t draws = 0;
};

class PgnReader {
public:
    using GameHandler = std::function<void(const PgnGame&)>;

    // depth: plies a game needs to count, 1..PgnMaxMoves.
    PgnReader(int depth, GameHandler handler);

    // Runs one read (a line with its line feed, or a piece of a long line)
    // through the state machine. The token being collected starts empty at
    // every read. Every byte counts, NUL bytes included.
    void readLine(const char* text, std::size_t length);
    // The same for a terminated text.
    void readLine(const char* text);

    // Damaged games dropped so far (see the top of this file).
    int skippedGames() const { return skipped; }

private:
    // Resync: a damaged game is being passed over up to the next game.
    enum class State { Idle, Tag, Variation, Comment, Moves, Skip, Resync };
    enum class MoveState { Number, First, Second, Annotation };
    enum class TagPart { Name, AfterName, Value, Done };

    void processChar(char c);
    void enterNested(State nested);
    void beginTag();
    void tagChar(char c);
    void endToken();
    void storeMove();
    void endGame(bool byResult);
    bool startsNextGame(const char* text, std::size_t length) const;
    void dropGame(State next);

    int depth;
    GameHandler handler;
    PgnGame game;

    State state = State::Idle;
    MoveState moveState = MoveState::Number;
    State savedState = State::Idle;
    MoveState savedMoveState = MoveState::Number;
    int nesting = 0;
    bool blackMoveNext = false;  // the next move number is Black's (after "$n")
    int plies = 0;

    // Damage tracking: whether a game has begun (a tag or move text seen
    // since the last game ended), where lines begin, and whether the last
    // complete line was blank.
    bool gameOpen = false;
    bool atLineStart = true;
    bool lineBlank = true;
    bool previousLineBlank = true;
    int skipped = 0;

    char token[PgnReadSize] = {};
    int tokenLength = 0;

    // Tag name and value; only "Result" and its three values matter, so
    // longer texts are only counted (and then match nothing).
    static constexpr int TagTextSize = 16;
    TagPart tagPart = TagPart::Name;
    char tagName[TagTextSize] = {};
    int tagNameLength = 0;
    char tagValue[TagTextSize] = {};
    int tagValueLength = 0;
};

// Reads a PGN file through a PgnReader, in reads of at most PgnReadSize - 1
// bytes that end at a line feed where one comes. Returns 1 when the whole
// file was read; 0 when it cannot be opened or reading fails (a directory,
// an input/output error), with the cause in `error` (nothing logged).
int readPgnFile(const char* fileName, PgnReader& reader, std::string& error);
// The same without the cause.
int readPgnFile(const char* fileName, PgnReader& reader);
