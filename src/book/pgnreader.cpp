// PGN state machine for book building.
#include "book/pgnreader.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool isResultToken(const char* token, int length) {
    auto is = [&](const char* result) {
        return length == static_cast<int>(std::strlen(result)) && std::memcmp(token, result, length) == 0;
    };
    return is("1-0") || is("0-1") || is("1/2-1/2") || is("*");
}

bool textEquals(const char* text, int length, const char* expected) {
    return length == static_cast<int>(std::strlen(expected)) && std::memcmp(text, expected, length) == 0;
}

// Blanks between tokens. A tab counts as a blank too: PGN allows it as
// white space, and inside a token it would glue two moves together.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PgnReader::PgnReader(int depth, GameHandler handler) : depth(depth), handler(std::move(handler)) {}

void PgnReader::readLine(const char* text) {
    tokenLength = 0;
    std::size_t length = std::strlen(text);
    std::size_t start = 0;
    if (state == State::Skip) {
        // The rest of a counted game is skipped up to the next tag section.
        if (length == 0 || text[0] != '[') return;
        beginTag();
        start = 1;
    }
    for (std::size_t i = start; i < length; ++i) processChar(text[i]);
}

void PgnReader::enterNested(State nested) {
    savedState = state;
    savedMoveState = moveState;
    ++nesting;
    state = nested;
}

void PgnReader::beginTag() {
    state = State::Tag;
    tagPart = TagPart::Name;
    tagNameLength = 0;
    tagValueLength = 0;
}

void PgnReader::tagChar(char c) {
    if (c == ']') {  // ends the tag, also inside the quotes
        state = State::Idle;
        return;
    }
    switch (tagPart) {
    case TagPart::Name:
        if (c == '"') {
            tagPart = TagPart::Value;
        } else if (isBlank(c)) {
            tagPart = TagPart::AfterName;
        } else {
            if (tagNameLength < TagTextSize) tagName[tagNameLength] = c;
            ++tagNameLength;
        }
        break;
    case TagPart::AfterName:
        if (c == '"') tagPart = TagPart::Value;
        break;
    case TagPart::Value:
        if (c == '"') {
            tagPart = TagPart::Done;
            if (tagNameLength <= TagTextSize && tagValueLength <= TagTextSize &&
                textEquals(tagName, tagNameLength, "Result")) {
                if (textEquals(tagValue, tagValueLength, "1-0"))
                    ++game.whiteWins;
                else if (textEquals(tagValue, tagValueLength, "0-1"))
                    ++game.blackWins;
                else if (textEquals(tagValue, tagValueLength, "1/2-1/2"))
                    ++game.draws;
            }
        } else {
            if (tagValueLength < TagTextSize) tagValue[tagValueLength] = c;
            ++tagValueLength;
        }
        break;
    case TagPart::Done:
        break;
    }
    // Lengths only need to tell "too long" apart; keep them from growing.
    if (tagNameLength > TagTextSize) tagNameLength = TagTextSize + 1;
    if (tagValueLength > TagTextSize) tagValueLength = TagTextSize + 1;
}

void PgnReader::processChar(char c) {
    switch (state) {
    case State::Skip:
        return;
    case State::Tag:
        tagChar(c);
        return;
    case State::Comment:
    case State::Variation: {
        const char open = state == State::Comment ? '{' : '(';
        const char close = state == State::Comment ? '}' : ')';
        if (c == open) {
            ++nesting;
        } else if (c == close && --nesting == 0) {
            state = savedState;
            moveState = savedMoveState;
        }
        return;
    }
    case State::Idle:
        if (c == '[') {
            beginTag();
        } else if (c == '{') {
            enterNested(State::Comment);
        } else if (c == '(') {
            enterNested(State::Variation);
        } else if (c >= '1' && c <= '9') {
            if (tokenLength < PgnReadSize - 1) token[tokenLength++] = c;
            state = State::Moves;
            moveState = MoveState::Number;
        }
        return;
    case State::Moves:
        break;
    }

    // Move text.
    if (c == '{') {
        enterNested(State::Comment);
    } else if (c == '(') {
        enterNested(State::Variation);
    } else if (c == '.') {
        // Ends a move number; "12..." is one number, Black's when a glyph
        // followed White's move.
        tokenLength = 0;
        if (moveState == MoveState::Number) moveState = blackMoveNext ? MoveState::Second : MoveState::First;
    } else if (c == '$') {
        if (moveState == MoveState::Second) blackMoveNext = true;
        moveState = MoveState::Annotation;
    } else if (isBlank(c) || c == '\r' || c == '\n') {
        endToken();
    } else if (tokenLength < PgnReadSize - 1) {
        token[tokenLength++] = c;
    }
}

void PgnReader::endToken() {
    switch (moveState) {
    case MoveState::Number:
        if (isResultToken(token, tokenLength)) endGame(true);
        break;
    case MoveState::Annotation:
        moveState = MoveState::Number;
        break;
    case MoveState::First:
    case MoveState::Second:
        if (tokenLength == 0) break;
        if (isResultToken(token, tokenLength))
            endGame(true);
        else
            storeMove();
        break;
    }
    tokenLength = 0;
}

void PgnReader::storeMove() {
    if (game.moveCount < static_cast<std::uint32_t>(depth) && game.moveCount < PgnMaxMoves) {
        int length = tokenLength < PgnMoveTextLength ? tokenLength : PgnMoveTextLength;
        char* text = game.moves[game.moveCount++];
        std::memcpy(text, token, static_cast<std::size_t>(length));
        text[length] = '\0';
    }
    ++plies;
    if (moveState == MoveState::First) {
        moveState = MoveState::Second;
    } else {
        moveState = MoveState::Number;
        blackMoveNext = false;
    }
    if (plies == depth) {
        handler(game);
        endGame(false);
    }
}

void PgnReader::endGame(bool byResult) {
    game = PgnGame{};
    plies = 0;
    moveState = MoveState::Number;
    blackMoveNext = false;
    tokenLength = 0;
    state = byResult ? State::Idle : State::Skip;
}

int readPgnFile(const char* fileName, PgnReader& reader) {
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return 0;
    char line[PgnReadSize];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '\0') continue;
        reader.readLine(line);
    }
    std::fclose(file);
    return 1;
}
