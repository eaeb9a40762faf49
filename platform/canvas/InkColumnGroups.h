#pragma once

#include <QPainterPath>
#include <vector>

// The sub-paths of a device path of straight lines sorted into groups whose pixel columns do not
// meet, such as the words of a line of text. The painter's antialiasing rasteriser keeps the cells
// of each pixel row in a list it searches from the left for every cell an edge touches, so a path
// as wide as a line of text costs it the square of its width; filled group by group, each search
// stays within one group.
//
// The groups filled one after the other paint what the whole path paints, under either fill rule:
// a pixel's coverage sums what the cells of its row add up to it, every sub-path adds nothing
// right of its own cells (a closed outline crosses each row as far down as up), and no pixel has
// cells of two groups. The painter turns points into cells after its own transform, which must
// then be a plain translation.
class InkColumnGroups {
public:
    // One group, the whole path, when the path holds a curve, lies far outside any picture or is
    // mapped by more than a translation.
    InkColumnGroups(const QPainterPath &lines, const QTransform &toDevice);

    int Count() const { return groupCount_; }
    // The sub-paths of one group in the order of the path.
    QPainterPath Group(int index) const;

private:
    struct Subpath {
        int firstElement, endElement;
    };
    const QPainterPath &lines_;
    // Sub-paths group by group, each group in the order of the path.
    std::vector<Subpath> subpaths_;
    // Where each group's sub-paths start in subpaths_, and their end.
    std::vector<size_t> groupStarts_;
    int groupCount_ = 1;
};
