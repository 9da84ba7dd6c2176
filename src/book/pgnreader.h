// Reading PGN game collections for book building: a character-driven state
// machine that collects the first moves of every game as text, with the
// game's result from its "Result" tag, and hands each game that reaches the
// requested depth to a handler.
#pragma once

#include <cstdint>
#include <functional>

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

    // Runs one read (a line, or a piece of a long line) through the state
    // machine. The token being collected starts empty at every read.
    void readLine(const char* text);

private:
    enum class State { Idle, Tag, Variation, Comment, Moves, Skip };
    enum class MoveState { Number, First, Second, Annotation };
    enum class TagPart { Name, AfterName, Value, Done };

    void processChar(char c);
    void enterNested(State nested);
    void beginTag();
    void tagChar(char c);
    void endToken();
    void storeMove();
    void endGame(bool byResult);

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

// Reads a PGN file through a PgnReader. Returns 0 when the file cannot be
// opened (nothing logged), 1 otherwise.
int readPgnFile(const char* fileName, PgnReader& reader);
