#include "EmoticonCodes.h"

#include <iterator>

namespace grinpad {
namespace {

// Skype's own identifiers, ten to a line.
constexpr std::string_view CodeTexts[] = {
    "smile", "sad", "laugh", "cool", "surprised", "wink", "cry", "sweat", "speechless", "kiss",
    "tongueout", "blush", "wonder", "sleepy", "dull", "inlove", "eg", "fingerscrossed", "yawn", "puke",
    "doh", "angry", "wasntme", "party", "worry", "mmm", "nerdy", "lipssealed", "hi", "facepalm",
    "devil", "angel", "envy", "wait", "hug", "makeup", "giggle", "clap", "think", "bow",
    "rofl", "whew", "happy", "smirk", "nod", "shake", "waiting", "emo", "yes", "no",
    "handshake", "highfive", "heart", "lalala", "heidy", "flower", "rain", "sun", "tumbleweed", "music",
    "bandit", "tmi", "coffee", "pizza", "cash", "muscle", "cake", "beer", "drink", "dance",
    "ninja", "star", "mooning", "finger", "movie", "smoke", "toivo", "rock", "headbang", "poolparty",
    "swear", "bug", "fubar", "phone", "drunk", "call", "brokenheart", "talk", "time", "punch",
    "wfh", "skype", "mail", "zilmer", "hollest", "oliver", "soccer", "talktothehand", "dog", "shielddeflect",
    "idea", "sheep", "blackwidow", "bike", "nickfury", "bucky", "cat", "captain", "anger", "disgust",
    "fear", "joy", "sadness", "rainbow",
};
static_assert(std::size(CodeTexts) == EmoticonCount, "one code per emoticon picture");

// Each entry set in index order from its constant text, truncated to the capacity.
constexpr std::array<TEmoticonCode, EmoticonCount> FillCodeTable() {
    std::array<TEmoticonCode, EmoticonCount> table{};
    for (int i = 0; i < EmoticonCount; ++i) table[static_cast<std::size_t>(i)] = TEmoticonCode(CodeTexts[i]);
    return table;
}

}  // namespace

constinit const std::array<TEmoticonCode, EmoticonCount> EmoticonCodes = FillCodeTable();

}  // namespace grinpad
