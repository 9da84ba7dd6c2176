// PGN state machine for book building.
#include "book/pgnreader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/platform.h"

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

bool isWhiteSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

}  // namespace

PgnReader::PgnReader(int depth, GameHandler handler) : depth(depth), handler(std::move(handler)) {}

void PgnReader::readLine(const char* text) { readLine(text, std::strlen(text)); }

void PgnReader::readLine(const char* text, std::size_t length) {
    tokenLength = 0;
    if (atLineStart) {
        previousLineBlank = lineBlank;
        lineBlank = true;
        // A game still open in its move text, a comment or a variation when
        // the next game begins is damaged: drop it and read the new game.
        if (startsNextGame(text, length)) dropGame(State::Idle);
    }
    atLineStart = length > 0 && text[length - 1] == '\n';
    for (std::size_t i = 0; i < length && lineBlank; ++i)
        if (!isWhiteSpace(text[i])) lineBlank = false;

    std::size_t start = 0;
    if (state == State::Skip) {
        // The rest of a counted game is skipped up to the next tag section.
        if (length == 0 || text[0] != '[') return;
        beginTag();
        start = 1;
    }
    for (std::size_t i = start; i < length; ++i) processChar(text[i]);
}

// The line begins the next game while the current one is not finished: it
// begins with an "[Event" tag pair, or with any tag after a blank line.
bool PgnReader::startsNextGame(const char* text, std::size_t length) const {
    if (state != State::Moves && state != State::Comment && state != State::Variation && state != State::Resync)
        return false;
    if (length == 0 || text[0] != '[') return false;
    if (previousLineBlank) return true;
    return length > 6 && std::memcmp(text, "[Event", 6) == 0 && (isBlank(text[6]) || text[6] == '"');
}

// Forgets the game being read (counted as skipped when one had begun) and
// goes on in state `next`.
void PgnReader::dropGame(State next) {
    if (gameOpen) ++skipped;
    game = PgnGame{};
    plies = 0;
    moveState = MoveState::Number;
    blackMoveNext = false;
    tokenLength = 0;
    nesting = 0;
    gameOpen = false;
    state = next;
}

void PgnReader::enterNested(State nested) {
    savedState = state;
    savedMoveState = moveState;
    ++nesting;
    state = nested;
}

void PgnReader::beginTag() {
    gameOpen = true;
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
    case TagPart::Done: break;
    }
    // Lengths only need to tell "too long" apart; keep them from growing.
    if (tagNameLength > TagTextSize) tagNameLength = TagTextSize + 1;
    if (tagValueLength > TagTextSize) tagValueLength = TagTextSize + 1;
}

void PgnReader::processChar(char c) {
    // A NUL byte has no place in PGN text: the game it stands in is damaged
    // and passed over up to the next game. Outside a game it is ignored, as
    // every other stray character there is.
    if (c == '\0') {
        if (state == State::Skip || state == State::Resync || (state == State::Idle && !gameOpen)) return;
        dropGame(State::Resync);
        return;
    }
    switch (state) {
    case State::Skip:
    case State::Resync: return;
    case State::Tag: tagChar(c); return;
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
            gameOpen = true;
            state = State::Moves;
            moveState = MoveState::Number;
        }
        return;
    case State::Moves: break;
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
    case MoveState::Annotation: moveState = MoveState::Number; break;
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
    gameOpen = false;
    state = byResult ? State::Idle : State::Skip;
}

int readPgnFile(const char* fileName, PgnReader& reader, std::string& error) {
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        error = std::strerror(causeOfFailedOpen(fileName, errno));
        return 0;
    }
    // Blocks of the file; the unread rest of one moves to the front before
    // the next is read behind it. Reads end at a line feed or after
    // PgnReadSize - 1 bytes, as fgets would cut them, but keep NUL bytes.
    constexpr std::size_t MaxRead = PgnReadSize - 1;
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t begin = 0;
    std::size_t end = 0;
    bool atEnd = false;
    while (true) {
        const std::size_t limit = end - begin < MaxRead ? end : begin + MaxRead;
        const void* lineFeed = std::memchr(buffer.data() + begin, '\n', limit - begin);
        std::size_t readEnd = 0;
        if (lineFeed != nullptr)
            readEnd = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer.data()) + 1;
        else if (limit - begin == MaxRead || (atEnd && begin < end))
            readEnd = limit;
        if (readEnd != 0) {
            reader.readLine(buffer.data() + begin, readEnd - begin);
            begin = readEnd;
            continue;
        }
        if (atEnd) break;
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
        const std::size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
        end += got;
        if (got == 0) {
            if (std::ferror(file)) {
                error = std::strerror(errno != 0 ? errno : EIO);
                std::fclose(file);
                return 0;
            }
            atEnd = true;
        }
    }
    std::fclose(file);
    return 1;
}

int readPgnFile(const char* fileName, PgnReader& reader) {
    std::string error;
    return readPgnFile(fileName, reader, error);
}
