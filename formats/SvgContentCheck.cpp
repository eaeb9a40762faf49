/*
 * Decides whether a text's root element is svg by walking forward over what may precede it in an
 * XML document: a byte-order mark, blanks, processing instructions, comments and a DOCTYPE with
 * its internal subset. Any such construct left unterminated within the text makes the answer
 * false.
 */
#include "SvgContentCheck.h"

#include "AsciiBlanks.h"

namespace {

class PrologueScanner {
public:
    explicit PrologueScanner(std::string_view text) : text_(text) {}

    bool RootIsSvg()
    {
        // Tried only at the very start.
        Skip("\xEF\xBB\xBF");
        for (;;) {
            SkipBlanks();
            if (Skip("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (Skip("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (Skip("<!DOCTYPE")) {
                if (!SkipDoctype())
                    return false;
            } else {
                // The name must end right after "svg": "<svg>" and "<svg xmlns=...>" pass, while
                // "<svgx" fails. A text ending just after "<svg" also fails, since the name's end
                // is unseen.
                return Skip("<svg") && pos_ < text_.size() && EndsName(text_[pos_]);
            }
        }
    }

private:
    static bool EndsName(char c) { return IsXmlWhitespace(c) || c == '>' || c == '/'; }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsXmlWhitespace(text_[pos_]))
            ++pos_;
    }

    bool Skip(std::string_view expected)
    {
        if (text_.substr(pos_, expected.size()) != expected)
            return false;
        pos_ += expected.size();
        return true;
    }

    bool SkipPast(std::string_view end)
    {
        const size_t found = text_.find(end, pos_);
        if (found == std::string_view::npos)
            return false;
        pos_ = found + end.size();
        return true;
    }

    // Up to the ">" that closes the DOCTYPE: not one inside a quoted literal, nor one of the
    // declarations, comments and instructions of an internal subset in brackets.
    bool SkipDoctype()
    {
        bool inSubset = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // A quoted literal may hold '>' or brackets, so the matching quote is searched for
            // directly.
            if (c == '"' || c == '\'') {
                ++pos_;
                if (!SkipPast(std::string_view(&c, 1)))
                    return false;
            } else if (inSubset && Skip("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (inSubset && Skip("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else {
                ++pos_;
                // Brackets open and close the internal subset, where a '>' ends a declaration
                // rather than the DOCTYPE.
                if (c == '[')
                    inSubset = true;
                else if (c == ']')
                    inSubset = false;
                else if (c == '>' && !inSubset)
                    return true;
            }
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace

bool StartsAsSvgDocument(std::string_view head)
{
    // Cutting to the limit gives a stream's head and a whole in-memory text the same answer.
    return PrologueScanner(head.substr(0, SvgPrologueLimit)).RootIsSvg();
}
