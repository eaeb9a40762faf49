/*
 * Reduces a picture's colours to a palette and maps pixels onto it. ColorOctree files each colour
 * by one bit of each channel per level, from the top bit down, and keeps pixel counts and channel
 * sums in leaves at depth 8. The caller calls Reduce until LeafCount is small enough; each call
 * folds the deepest node that still has children into a leaf, and Colors then reads the leaf
 * averages. TruncatedColorLookup maps each pixel to its nearest palette entry and caches that
 * answer for each truncated colour.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Colour reduction shared by the writers that need a palette: colours are packed as
// red | green << 8 | blue << 16.
namespace ColorReduction {

inline uint8_t Red(uint32_t rgb)
{
    return static_cast<uint8_t>(rgb);
}
inline uint8_t Green(uint32_t rgb)
{
    return static_cast<uint8_t>(rgb >> 8);
}
inline uint8_t Blue(uint32_t rgb)
{
    return static_cast<uint8_t>(rgb >> 16);
}
inline uint32_t Rgb(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

struct TOctreeNode;
using OctreeReducibleLists = std::array<TOctreeNode *, 8>;

struct TOctreeNode {
    // A node at depth 8 is a leaf and raises the leaf count. Every other node is pushed onto the
    // reducible list for its depth, so Reduce takes the newest node at the deepest level first.
    TOctreeNode(int depth, int &leafCount, OctreeReducibleLists &reducible)
    {
        if (depth == 8) {
            IsLeaf = true;
            ++leafCount;
        } else {
            NextReducible = reducible[static_cast<size_t>(depth)];
            reducible[static_cast<size_t>(depth)] = this;
        }
    }

    bool IsLeaf = false;
    // 64-bit sums: a leaf near the root of a large picture counts millions of pixels.
    int64_t PixelCount = 0;
    int64_t RedSum = 0;
    int64_t GreenSum = 0;
    int64_t BlueSum = 0;
    TOctreeNode *NextReducible = nullptr;
    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

// Groups colours by their bits from the top down and merges the deepest groups until few enough remain.
class ColorOctree {
public:
    void Add(uint32_t rgb)
    {
        const uint8_t red = Red(rgb), green = Green(rgb), blue = Blue(rgb);
        std::unique_ptr<TOctreeNode> *slot = &root_;
        for (int depth = 0;; ++depth) {
            if (!*slot)
                *slot = std::make_unique<TOctreeNode>(depth, leafCount_, reducible_);
            TOctreeNode &node = **slot;
            if (node.IsLeaf) {
                ++node.PixelCount;
                node.RedSum += red;
                node.GreenSum += green;
                node.BlueSum += blue;
                return;
            }
            const int shift = 7 - depth;
            // The child index is built from bit `shift` of each channel. For example, red 0x80,
            // green 0 and blue 0x80 at depth 0 give 0b101, which is 5.
            const int child = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
            slot = &node.Children[static_cast<size_t>(child)];
        }
    }

    int LeafCount() const { return leafCount_; }

    void Reduce()
    {
        int depth = 7;
        // This finds the deepest level that still has a reducible node. If even level 0 has none,
        // nothing is merged.
        while (depth > 0 && !reducible_[static_cast<size_t>(depth)])
            --depth;
        TOctreeNode *node = reducible_[static_cast<size_t>(depth)];
        if (!node)
            return;
        reducible_[static_cast<size_t>(depth)] = node->NextReducible;
        int childCount = 0;
        for (auto &child : node->Children) {
            if (!child)
                continue;
            node->PixelCount += child->PixelCount;
            node->RedSum += child->RedSum;
            node->GreenSum += child->GreenSum;
            node->BlueSum += child->BlueSum;
            child.reset();
            ++childCount;
        }
        node->IsLeaf = true;
        // Merging n children into their parent removes n leaves and adds one, so three children
        // lower the count by two.
        leafCount_ -= childCount - 1;
    }

    // The average colour of every leaf, children in order.
    std::vector<uint32_t> Colors() const
    {
        std::vector<uint32_t> colors;
        Collect(root_.get(), colors);
        return colors;
    }

private:
    static void Collect(const TOctreeNode *node, std::vector<uint32_t> &colors)
    {
        if (!node)
            return;
        if (node->IsLeaf) {
            const int64_t count = node->PixelCount;
            // Each average is truncated by integer division, and a leaf with no pixels gives 0.
            colors.push_back(count == 0
                                 ? 0
                                 : Rgb(static_cast<int>(node->RedSum / count), static_cast<int>(node->GreenSum / count),
                                       static_cast<int>(node->BlueSum / count)));
            return;
        }
        for (const auto &child : node->Children)
            Collect(child.get(), colors);
    }

    std::unique_ptr<TOctreeNode> root_;
    int leafCount_ = 0;
    OctreeReducibleLists reducible_{};
};

// Channels are compared in steps of 3, so nearly equal colours share one lookup entry.
inline int TruncateChannel(int value)
{
    // Rounds down to a multiple of 3: 254 becomes 252 and 255 stays, so the 256 values fall into
    // 86 steps.
    return value - value % 3;
}

// The table entry nearest to each truncated colour, searched once per truncated colour.
class TruncatedColorLookup {
public:
    TruncatedColorLookup(const uint32_t *colors, int count) : colors_(colors), count_(count) {}

    uint8_t IndexOf(uint32_t rgb)
    {
        const int red = TruncateChannel(Red(rgb)), green = TruncateChannel(Green(rgb)),
                  blue = TruncateChannel(Blue(rgb));
        // This indexes the 86 x 86 x 86 grid of truncated colours. Entries start at -1, and the
        // nearest palette index is measured from the truncated colour, so every colour in one step
        // shares it.
        int16_t &entry = entries_[static_cast<size_t>(((red / 3) * Steps + green / 3) * Steps + blue / 3)];
        if (entry < 0)
            entry = Nearest(red, green, blue);
        return static_cast<uint8_t>(entry);
    }

private:
    static constexpr int Steps = 86;

    int16_t Nearest(int red, int green, int blue) const
    {
        int best = 0;
        // This start is larger than any real distance, which is at most 3 x 255 x 255. An exact
        // match ends the search at once, and ties keep the lower index.
        int bestDistance = 16777216;
        for (int i = 0; i < count_; ++i) {
            const int dr = Red(colors_[i]) - red, dg = Green(colors_[i]) - green, db = Blue(colors_[i]) - blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
                if (distance == 0)
                    break;
            }
        }
        return static_cast<int16_t>(best);
    }

    const uint32_t *colors_;
    int count_;
    std::vector<int16_t> entries_ = std::vector<int16_t>(Steps * Steps * Steps, -1);
};

} // namespace ColorReduction
