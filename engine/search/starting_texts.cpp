/*
 * Builds the automaton once; afterwards Step and LongestStartingHere only read its tables. The
 * reversed texts become a trie, whose nodes are renumbered breadth-first and flattened into child
 * arrays. Failure links and longest texts are then filled in ascending state order, and last the
 * full rows, which are derived from both children and failure links. The order of these stages
 * matters, since Child needs the finished child arrays.
 */
#include "search/starting_texts.h"

#include <algorithm>
#include <utility>

namespace quorvex {
namespace {

// Transitions kept in full rows at most: 4 MiB, within the caches that matter for the
// states content keeps returning to.
constexpr std::size_t kMostRowEntries = std::size_t{1} << 20;

// The trie of the reversed texts as it is first built, in the order its nodes were made.
struct TrieNode {
    std::vector<std::pair<unsigned char, std::uint32_t>> children;
    std::int32_t text = StartingTexts::kNone;
};

std::vector<TrieNode> ReversedTrie(const std::vector<std::string>& texts) {
    std::vector<TrieNode> nodes(1);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        std::uint32_t node = 0;
        // Last byte first: "ab" becomes root, b, a, and shares its b node with "cb".
        for (auto byte = texts[index].rbegin(); byte != texts[index].rend(); ++byte) {
            const auto key = static_cast<unsigned char>(*byte);
            auto& children = nodes[node].children;
            const auto found =
                std::find_if(children.begin(), children.end(),
                             [key](const auto& child) { return child.first == key; });
            if (found != children.end()) {
                node = found->second;
                continue;
            }
            // The new node's index is stored before the vector grows, because emplace_back may
            // move the nodes and leave `children` dangling.
            children.emplace_back(key, static_cast<std::uint32_t>(nodes.size()));
            node = static_cast<std::uint32_t>(nodes.size());
            nodes.emplace_back();
        }
        if (nodes[node].text == StartingTexts::kNone) {
            nodes[node].text = static_cast<std::int32_t>(index);
        }
    }
    return nodes;
}

// The nodes in breadth-first order: a state's failure link then always points to an earlier
// state, and the shallow states that get full rows come first.
std::vector<std::uint32_t> BreadthFirst(const std::vector<TrieNode>& nodes) {
    std::vector<std::uint32_t> order{0};
    for (std::size_t at = 0; at < order.size(); ++at) {
        for (const auto& child : nodes[order[at]].children) {
            order.push_back(child.second);
        }
    }
    return order;
}

}  // namespace

StartingTexts::StartingTexts(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        longest_text_ = std::max(longest_text_, text.size());
        for (const char byte : text) {
            auto& byte_class = class_of_[static_cast<unsigned char>(byte)];
            if (byte_class == 0) {
                byte_class = static_cast<unsigned char>(classes_++);
            }
        }
    }
    std::vector<TrieNode> nodes = ReversedTrie(texts);
    const std::vector<std::uint32_t> order = BreadthFirst(nodes);
    // The inverse of `order`. For "ab" and "cd" the nodes b, a, d, c are 1 to 4 and `order` is 0,
    // 1, 3, 2, 4, so node 3 becomes state 2.
    std::vector<State> state_of(nodes.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        state_of[order[rank]] = static_cast<State>(rank);
    }
    const std::size_t states = order.size();
    first_child_.reserve(states + 1);
    std::vector<std::int32_t> text_of(states);
    for (std::size_t rank = 0; rank < states; ++rank) {
        TrieNode& node = nodes[order[rank]];
        std::sort(node.children.begin(), node.children.end());
        first_child_.push_back(static_cast<std::uint32_t>(child_byte_.size()));
        for (const auto& [byte, child] : node.children) {
            child_byte_.push_back(byte);
            child_state_.push_back(state_of[child]);
        }
        text_of[rank] = node.text;
    }
    // The closing entry gives the last state an end to its range too; Child reads it, so it must
    // be there before the loops below.
    first_child_.push_back(static_cast<std::uint32_t>(child_byte_.size()));

    failure_.assign(states, 0);
    longest_.assign(states, kNone);
    // The root is nobody's child, so the loop below never sets its entry.
    longest_[0] = text_of[0];
    for (State state = 0; state < states; ++state) {
        for (std::uint32_t i = first_child_[state]; i < first_child_[state + 1]; ++i) {
            const State child = child_state_[i];
            State fallback = 0;
            // Skipped for the root, whose children must fail to the root: looking them up there
            // would find the child itself, and Step could then circle on it. For "a" and "xab",
            // state 3 (b, a) falls back to state 1 (a).
            for (State shorter = state; shorter != 0;) {
                shorter = failure_[shorter];
                fallback = Child(shorter, child_byte_[i]);
                if (fallback != 0 || shorter == 0) {
                    break;
                }
            }
            failure_[child] = fallback;
            // A text ending at the node itself is longer than whatever its fallback names. In the
            // example above state 3 ends no text and takes "a" from state 1, whose entry is final
            // because it is shallower.
            longest_[child] = text_of[child] != kNone ? text_of[child] : longest_[fallback];
        }
    }

    unsigned char byte_of_class[256] = {};
    for (int byte = 0; byte < 256; ++byte) {
        byte_of_class[class_of_[byte]] = static_cast<unsigned char>(byte);
    }
    // The root needs a row whatever the size, since Step follows failure links until it reaches a
    // state that has one. With 9 classes, up to 1048576 / 9 = 116508 states get a row.
    full_rows_ =
        static_cast<State>(std::min(states, std::max<std::size_t>(1, kMostRowEntries / classes_)));
    rows_.assign(full_rows_ * classes_, 0);
    for (State state = 0; state < full_rows_; ++state) {
        for (std::size_t byte_class = 1; byte_class < classes_; ++byte_class) {
            const State child = Child(state, byte_of_class[byte_class]);
            // The fallback's row is already complete, its state number being lower, so one lookup
            // replaces the whole chain of links. In the same example state 3 has no child for b
            // and takes state 2 by way of state 1's row.
            rows_[state * classes_ + byte_class] =
                child != 0 || state == 0 ? child : rows_[failure_[state] * classes_ + byte_class];
        }
    }
}

// Returns 0 for no child, which is unambiguous because the root is never a child. The binary
// search relies on the children having been sorted by byte.
StartingTexts::State StartingTexts::Child(State state, unsigned char byte) const {
    const auto first = child_byte_.begin() + first_child_[state];
    const auto last = child_byte_.begin() + first_child_[state + 1];
    const auto found = std::lower_bound(first, last, byte);
    return found != last && *found == byte ? child_state_[found - child_byte_.begin()] : 0;
}

}  // namespace quorvex
