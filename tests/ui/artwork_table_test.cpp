#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../../tools/artwork/card_table.h"
#include "core/registry.h"

namespace hub {
namespace {

// The artwork tool draws exactly the posters the registry names (the mystery card
// is never shipped), each titled as its card.
TEST(ArtworkTable, DrawsEveryRegistryPosterAndNoOther) {
    std::set<std::string> drawn;
    for (const auto& spec : artwork::CARDS) EXPECT_TRUE(drawn.insert(spec.file).second) << spec.file;

    std::set<std::string> named;
    for (const GameProfile& g : GAMES()) {
        named.insert(g.card);
        if (!g.ready_card.empty()) named.insert(g.ready_card);
    }
    EXPECT_EQ(drawn, named);
    EXPECT_EQ(drawn.count(READY_OR_NOT_MYSTERY_CARD), 0u);

    for (const GameProfile& g : GAMES())
        for (const auto& spec : artwork::CARDS)
            if (g.card == spec.file) {
                EXPECT_EQ(g.display_card_title(), spec.title) << g.key;
            }
}

}  // namespace
}  // namespace hub
