/*
 * Reads a text table of canvas drawings and replays each one on a Canvas2D. LoadCanvasCases splits
 * every line into a name, a size and a list of operations, each a list of words. DrawCanvasCase
 * feeds those operations in order to a CaseRunner, which maps each operation name to one canvas
 * call. The runner keeps state across the operations of one case: the gradient made last, which
 * later style, colour-stop and repetition operations use, and the images defined earlier in the
 * case for drawImage. A malformed number, an unknown operation or a missing argument throws.
 */
#include "CanvasCases.h"

#include "Canvas2D.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::string Trim(const std::string &s)
{
    // Only spaces, tabs and carriage returns are stripped, so a line from a file with CRLF endings
    // loses its trailing carriage return; an all-blank line gives an empty string.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

float Number(const std::string &word)
{
    float value = 0;
    // The whole word must be consumed: "1.5x" stops at the x and is refused, and so are an empty
    // word and a leading plus sign, which from_chars does not accept.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        throw std::runtime_error("not a number: " + word);
    return value;
}

// Runs the operations of one case; the names follow the HTML canvas, arguments as in
// canvas_page.py.
class CaseRunner {
public:
    explicit CaseRunner(Canvas2D &canvas) : canvas_(canvas) {}

    void Run(const std::vector<std::string> &op)
    {
        const std::string &name = op.at(0);
        // Arguments are taken by position, and op.at throws when the case line gives too few.
        auto n = [&](size_t i) { return Number(op.at(i)); };
        // A colour is four numbers starting at argument i, each cast to a byte and passed in the
        // table's order, so "fillStyle 255 0 0 255" reads arguments 1 to 4.
        auto colour = [&](size_t i) {
            return BGRA(static_cast<uint8_t>(n(i)), static_cast<uint8_t>(n(i + 1)), static_cast<uint8_t>(n(i + 2)),
                        static_cast<uint8_t>(n(i + 3)));
        };
        if (name == "fillStyle" || name == "strokeStyle") {
            const bool fill = name == "fillStyle";
            // The word "gradient" selects the gradient made by the last linearGradient or
            // radialGradient operation instead of a colour.
            if (op.at(1) == "gradient")
                fill ? canvas_.fillStyle(gradient_) : canvas_.strokeStyle(gradient_);
            else
                fill ? canvas_.fillStyle(colour(1)) : canvas_.strokeStyle(colour(1));
        } else if (name == "fillRule") {
            // Any rule other than "evenodd" gives nonzero winding.
            canvas_.fillMode(op.at(1) == "evenodd" ? TFillMode::fmAlternate : TFillMode::fmWinding);
        } else if (name == "lineWidth") {
            canvas_.lineWidth(n(1));
        } else if (name == "lineCap") {
            canvas_.lineCap(op.at(1));
        } else if (name == "lineJoin") {
            canvas_.lineJoin(op.at(1));
        } else if (name == "miterLimit") {
            canvas_.miterLimit(n(1));
        } else if (name == "lineDash") {
            std::vector<float> dashes;
            for (size_t i = 1; i < op.size(); ++i)
                dashes.push_back(n(i));
            canvas_.setLineDash(dashes);
        } else if (name == "save") {
            canvas_.save();
        } else if (name == "restore") {
            canvas_.restore();
        } else if (name == "translate") {
            canvas_.translate(n(1), n(2));
        } else if (name == "scale") {
            canvas_.scale(n(1), n(2));
        } else if (name == "rotate") {
            canvas_.rotate(n(1));
        } else if (name == "beginPath") {
            canvas_.beginPath();
        } else if (name == "moveTo") {
            canvas_.moveTo(n(1), n(2));
        } else if (name == "lineTo") {
            canvas_.lineTo(n(1), n(2));
        } else if (name == "bezierCurveTo") {
            canvas_.bezierCurveTo(n(1), n(2), n(3), n(4), n(5), n(6));
        } else if (name == "closePath") {
            canvas_.closePath();
        } else if (name == "arc") {
            canvas_.arc(n(1), n(2), n(3));
        } else if (name == "ellipse") {
            canvas_.ellipse(n(1), n(2), n(3), n(4));
        } else if (name == "roundRect") {
            canvas_.roundRect(n(1), n(2), n(3), n(4), n(5), n(6));
        } else if (name == "fill") {
            canvas_.fill();
        } else if (name == "stroke") {
            canvas_.stroke();
        } else if (name == "clip") {
            canvas_.clip();
        } else if (name == "linearGradient") {
            gradient_ = canvas_.createLinearGradient({n(1), n(2)}, {n(3), n(4)});
        } else if (name == "radialGradient") {
            gradient_ =
                canvas_.createRadialGradient({n(1), n(2)}, n(3), {n(4), n(5)}, n(6), op.size() > 7 && op[7] == "flip");
        } else if (name == "addColorStop") {
            gradient_->addColorStop(n(1), colour(2));
        } else if (name == "repetition") {
            // Any word other than "repeat" or "reflect" falls back to padding.
            gradient_->setRepetition(op.at(1) == "repeat"    ? TBGRAGradientRepetition::grRepeat
                                     : op.at(1) == "reflect" ? TBGRAGradientRepetition::grReflect
                                                             : TBGRAGradientRepetition::grPad);
        } else if (name == "image") {
            // image NAME W H followed by W x H colours as RRGGBBAA.
            TBGRABitmap image(static_cast<int>(n(2)), static_cast<int>(n(3)));
            // One hex word per pixel, starting at argument 4, so a 2 by 1 image reads its pixels
            // from words 4 and 5.
            for (int i = 0; i < image.Width() * image.Height(); ++i) {
                const uint32_t v = std::stoul(op.at(4 + static_cast<size_t>(i)), nullptr, 16);
                // The word is split high byte first, so ff000080 passes 255, 0, 0 and 128, in the
                // same red, green, blue, alpha order as the colour lambda.
                image.Data()[i] = BGRA(v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            }
            // A later image with the same name replaces the earlier one.
            images_[op.at(1)] = std::move(image);
        } else if (name == "drawImage") {
            // images_.at throws when the name was not defined earlier in the same case; the last
            // word picks the box filter only when it is "box", and linear otherwise.
            canvas_.drawImage(images_.at(op.at(1)), n(2), n(3), n(4), n(5),
                              op.at(6) == "box" ? TResampleFilter::rfBox : TResampleFilter::rfLinear);
        } else {
            throw std::runtime_error("unknown canvas operation: " + name);
        }
    }

private:
    Canvas2D &canvas_;
    // Each new gradient operation replaces this one.
    CanvasGradientPtr gradient_;
    // The images live only as long as the runner, which serves one case, so their names are per
    // case.
    std::map<std::string, TBGRABitmap> images_;
};

} // namespace

std::vector<CanvasCase> LoadCanvasCases(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<CanvasCase> cases;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Before the first colon there must be exactly three words; a line with no colon is
        // refused too, even though substr keeps the whole line for the head.
        const size_t colon = line.find(':');
        const std::vector<std::string> head = Words(line.substr(0, colon));
        if (colon == std::string::npos || head.size() != 3)
            throw std::runtime_error("bad case line: " + line);
        // Width and height go through the float parser, so "32" and "32.0" both work, and a
        // fraction is cut off by the cast.
        CanvasCase c{head[0], static_cast<int>(Number(head[1])), static_cast<int>(Number(head[2])), {}};
        std::istringstream operations(line.substr(colon + 1));
        // Operations are split at each semicolon; empty ones, such as after a trailing semicolon,
        // are dropped.
        for (std::string op; std::getline(operations, op, ';');)
            if (auto words = Words(op); !words.empty())
                c.operations.push_back(std::move(words));
        cases.push_back(std::move(c));
    }
    return cases;
}

TBGRABitmap DrawCanvasCase(const CanvasCase &c)
{
    // The bitmap starts fully transparent, so pixels that no operation touches stay transparent.
    TBGRABitmap bitmap(c.width, c.height, BGRAPixelTransparent);
    Canvas2D canvas(bitmap);
    CaseRunner runner(canvas);
    for (const auto &op : c.operations)
        runner.Run(op);
    return bitmap;
}

} // namespace testsupport
