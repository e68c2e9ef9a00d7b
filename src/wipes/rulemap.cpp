/*
 * Turns a rule image into a byte map for transitions. ReadRule loads only the first frame of the
 * named layered image through the environment's read_file, with the picture size capped at
 * kMaxRuleBytes, and reduces it to one grey byte per pixel. LoadRuleMap tiles those bytes over the
 * requested size and inverts them if asked. Each failure along the way gives an all-255 map
 * instead of an error.
 */
#include "wipes/rulemap.h"

#include <optional>

#include "base/errors.h"
#include "render/brims.h"

namespace kiso {
namespace {

// The most a rule picture may take at 32 bits (a 4096 x 4096 picture); a file declaring more is
// no rule image.
constexpr size_t kMaxRuleBytes = size_t{64} << 20;

// The rule picture's grey levels, or nothing.
std::optional<std::vector<uint8_t>> ReadRule(const TWipeEnvironment& environment,
                                             const std::string& name, int& rule_width,
                                             int& rule_height) {
    // With no name or no file reader there is nothing to read.
    if (name.empty() || !environment.read_file) return std::nullopt;
    TBrimFrameList list(environment.image_param, 32);
    try {
        const std::string bytes = environment.read_file(name);
        TBrimLoadOptions options;
        options.first_frame_only = true;
        options.max_picture_bytes = kMaxRuleBytes;
        list.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, options,
                           name);
    } catch (const EKisoError&) {
        return std::nullopt;
    }
    // A list with no frame, no picture or an empty picture also counts as no rule.
    if (list.Count() == 0 || !list.Frame(0).picture || list.Frame(0).picture->IsEmpty())
        return std::nullopt;
    const TDIBX& picture = *list.Frame(0).picture;
    rule_width = picture.Width();
    rule_height = picture.Height();
    std::vector<uint8_t> grey(static_cast<size_t>(rule_width) * static_cast<size_t>(rule_height));
    for (int y = 0; y < rule_height; ++y) {
        for (int x = 0; x < rule_width; ++x) {
            const uint32_t p = picture.GetPixel(x, y);
            // The weights add up to 1000, so a grey (v, v, v) gives (1000 v + 500) / 1000 = v;
            // pure red 255 gives (76245 + 500) / 1000 = 76.
            const uint32_t luma =
                (299 * (p >> 16 & 0xFF) + 587 * (p >> 8 & 0xFF) + 114 * (p & 0xFF) + 500) / 1000;
            grey[static_cast<size_t>(y) * static_cast<size_t>(rule_width) +
                 static_cast<size_t>(x)] = static_cast<uint8_t>(luma);
        }
    }
    return grey;
}

}  // namespace

std::vector<uint8_t> LoadRuleMap(const TWipeEnvironment& environment, const std::string& name,
                                 int width, int height, bool reverse) {
    const size_t w = static_cast<size_t>(width);
    // The map starts all 255, so the no-rule path can return it as it is.
    std::vector<uint8_t> map(w * static_cast<size_t>(height), 255);
    int rule_width = 0, rule_height = 0;
    const auto rule = ReadRule(environment, name, rule_width, rule_height);
    if (!rule) return map;
    for (int y = 0; y < height; ++y) {
        // Rows tile by the modulo: with a 100-row rule over 250 rows, row 249 reads rule row 49;
        // columns tile the same way below.
        const uint8_t* source =
            rule->data() + static_cast<size_t>(y % rule_height) * static_cast<size_t>(rule_width);
        uint8_t* row = map.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < width; ++x) {
            const uint8_t v = source[x % rule_width];
            // reverse inverts only values read from the rule; the all-255 map has already been
            // returned before this point.
            row[x] = reverse ? static_cast<uint8_t>(255 - v) : v;
        }
    }
    return map;
}

}  // namespace kiso
