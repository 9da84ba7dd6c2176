// Line counting for book building.
#include "book/linetable.h"

#include <algorithm>

std::uint32_t LineTable::internText(const char* text) {
    auto [it, inserted] = textIndex.try_emplace(text, static_cast<std::uint32_t>(texts.size()));
    if (inserted) texts.emplace_back(text);
    return it->second;
}

void LineTable::addGame(const PgnGame& game) {
    std::int32_t parent = -1;
    std::uint32_t count = std::min<std::uint32_t>(game.moveCount, PgnMaxMoves);
    for (std::uint32_t k = 1; k <= count; ++k) {
        std::uint32_t text = internText(game.moves[k - 1]);
        std::uint64_t childKey = static_cast<std::uint64_t>(parent + 1) << 32 | text;
        auto [it, inserted] = children.try_emplace(childKey, static_cast<std::uint32_t>(lines.size()));
        if (inserted) {
            lines.push_back(BookLine{parent, text, k, 1, game.blackWins, game.whiteWins, game.draws});
        } else {
            BookLine& line = lines[it->second];
            ++line.occurrences;
            line.blackWins += game.blackWins;
            line.whiteWins += game.whiteWins;
            line.draws += game.draws;
        }
        parent = static_cast<std::int32_t>(it->second);
    }
}

std::vector<std::string> LineTable::lineTexts(std::size_t index) const {
    std::vector<std::string> result;
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0; i = lines[static_cast<std::size_t>(i)].parent)
        result.push_back(texts[lines[static_cast<std::size_t>(i)].text]);
    std::reverse(result.begin(), result.end());
    return result;
}
