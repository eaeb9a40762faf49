/*
 * Fills Format patterns in two roles: PatternWalker copies literal text and parses each specifier,
 * and Formatter converts the argument that specifier selects and pads it to its width.
 * FormatArgumentUses runs the same walker without arguments, so both agree on which argument each
 * specifier takes. An unreadable specifier, an index past the arguments, an unknown type letter or
 * an argument of the wrong kind ends in EConvertError.
 */
#include "Format.h"

#include "AsciiCase.h"
#include "Exceptions.h"
#include "NumberText.h"

namespace {

// In width and precision, -1 means the specifier gave none; argument is a zero-based index into
// Format's arguments.
struct Specifier {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char type = 0;
    size_t argument = 0;
};

// Walks a pattern: the literal text between specifiers and each specifier with the argument it takes.
class PatternWalker {
public:
    explicit PatternWalker(std::string_view pattern) : pattern_(pattern) {}

    // Appends the literal text up to the next specifier to `literal` and reads that specifier; false at the end
    // of the pattern or at a specifier that cannot be read.
    bool Next(std::string &literal, Specifier &spec)
    {
        for (;;) {
            const size_t percent = pattern_.find('%', i_);
            literal.append(
                pattern_.substr(i_, percent == std::string_view::npos ? std::string_view::npos : percent - i_));
            if (percent == std::string_view::npos) {
                i_ = pattern_.size();
                return false;
            }
            i_ = percent + 1;
            // A "%%" adds one percent sign to the literal and the walk goes on, so it never
            // reaches Read.
            if (i_ < pattern_.size() && pattern_[i_] == '%') {
                literal += '%';
                ++i_;
                continue;
            }
            // The failure is kept so callers can tell a bad specifier from the end of the pattern,
            // as both return false.
            failed_ = !Read(spec);
            return !failed_;
        }
    }
    // Whether the walk stopped at a specifier that cannot be read.
    bool Failed() const { return failed_; }

private:
    // False for a number past 100000.
    bool ReadNumber(int &value)
    {
        value = 0;
        while (i_ < pattern_.size() && pattern_[i_] >= '0' && pattern_[i_] <= '9') {
            value = value * 10 + (pattern_[i_] - '0');
            if (value > 100000)
                return false;
            ++i_;
        }
        return true;
    }

    // Reads one specifier starting after its "%".
    bool Read(Specifier &spec)
    {
        // Example "%1:-8.3d": 1 is read, the colon makes it the index, "-" sets left alignment, 8
        // becomes the width, 3 the precision and d the type; it takes argument 1 and leaves 2 for
        // the next specifier.
        spec = Specifier();
        size_t digitsStart = i_;
        int number = 0;
        if (!ReadNumber(number))
            return false;
        if (i_ < pattern_.size() && pattern_[i_] == ':') {
            if (i_ == digitsStart)
                return false;
            nextArgument_ = static_cast<size_t>(number);
            ++i_;
            digitsStart = i_;
            // -1 marks that the digits read so far were the index, so a width must be read anew
            // after the colon.
            number = -1;
        }
        // A "-" counts only before any width digits; in "%5-d" it becomes the type letter, which
        // Convert refuses.
        if (i_ < pattern_.size() && pattern_[i_] == '-' && i_ == digitsStart) {
            spec.leftAlign = true;
            ++i_;
            digitsStart = i_;
            if (!ReadNumber(number))
                return false;
        } else if (number < 0 && !ReadNumber(number)) {
            return false;
        }
        // Only digits actually read set a width; "%d" and "%1:d" leave it at -1.
        if (i_ > digitsStart)
            spec.width = number;
        if (i_ < pattern_.size() && pattern_[i_] == '.') {
            ++i_;
            if (!ReadNumber(spec.precision))
                return false;
        }
        if (i_ >= pattern_.size())
            return false;
        spec.type = AsciiLower(pattern_[i_++]);
        spec.argument = nextArgument_++;
        return true;
    }

    std::string_view pattern_;
    size_t i_ = 0;
    // Shared across specifiers: an index moves it, so "%1:s %s" takes arguments 1 and then 2.
    size_t nextArgument_ = 0;
    bool failed_ = false;
};

constexpr std::string_view SpecifierTypes = "dxsfg";

class Formatter {
public:
    Formatter(std::string_view pattern, std::initializer_list<FormatArg> args, const TFormatSettings &settings)
        : pattern_(pattern), args_(args), settings_(settings)
    {
    }

    std::string Run()
    {
        std::string result;
        PatternWalker walker(pattern_);
        Specifier spec;
        // Next has already appended the literal text before this specifier to result.
        while (walker.Next(result, spec)) {
            if (spec.argument >= args_.size())
                throw EConvertError("Invalid argument index in format \"" + std::string(pattern_) + "\"");
            result += Pad(Convert(spec, args_.begin()[spec.argument]), spec);
        }
        if (walker.Failed())
            Invalid();
        return result;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format \"" + std::string(pattern_) + "\" invalid or incompatible with argument");
    }

    std::string Convert(const Specifier &spec, const FormatArg &arg) const
    {
        switch (spec.type) {
        case 'd':
            RequireKind(arg, FormatArg::Kind::Integer);
            return IntegerText(arg.Integer(), spec.precision);
        case 'x':
            RequireKind(arg, FormatArg::Kind::Integer);
            return HexText(arg, spec.precision);
        case 's': {
            RequireKind(arg, FormatArg::Kind::Text);
            std::string_view text = arg.Text();
            if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
                text = text.substr(0, static_cast<size_t>(spec.precision));
            return std::string(text);
        }
        case 'f':
            // Integer arguments pass too, since Float() converts them to double.
            RequireNumber(arg);
            return FloatToStrFixed(arg.Float(), spec.precision < 0 ? 2 : spec.precision, settings_);
        case 'g':
            RequireNumber(arg);
            return FloatToStrGeneral(arg.Float(), spec.precision < 0 ? 15 : spec.precision, settings_);
        // Invalid never returns, so no value is needed after the switch.
        default:
            Invalid();
        }
    }

    void RequireKind(const FormatArg &arg, FormatArg::Kind kind) const
    {
        if (arg.ArgKind() != kind)
            Invalid();
    }
    void RequireNumber(const FormatArg &arg) const
    {
        if (arg.ArgKind() == FormatArg::Kind::Text)
            Invalid();
    }

    static std::string IntegerText(int64_t value, int precision)
    {
        // Negating in unsigned arithmetic keeps the lowest int64 value exact, where negating the
        // signed value would overflow. Zero padding counts digits only: -5 with precision 3 gives
        // "-005".
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        std::string digits = std::to_string(magnitude);
        if (precision > 0 && digits.size() < static_cast<size_t>(precision))
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return value < 0 ? "-" + digits : digits;
    }

    static std::string HexText(const FormatArg &arg, int precision)
    {
        // Unless the argument came from a type wider than 32 bits only its low 32 bits show, so an
        // int -1 gives "FFFFFFFF"; the do-while gives "0" for zero.
        uint64_t bits = static_cast<uint64_t>(arg.Integer());
        if (!arg.Wide())
            bits &= 0xFFFFFFFFu;
        std::string digits;
        do {
            digits.insert(digits.begin(), "0123456789ABCDEF"[bits & 15]);
            bits >>= 4;
        } while (bits != 0);
        if (precision > 0 && digits.size() < static_cast<size_t>(precision))
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return digits;
    }

    static std::string Pad(std::string text, const Specifier &spec)
    {
        // Width counts bytes and never cuts text; a width of 0 or -1 pads nothing.
        if (spec.width > 0 && text.size() < static_cast<size_t>(spec.width)) {
            const size_t fill = static_cast<size_t>(spec.width) - text.size();
            if (spec.leftAlign)
                text.append(fill, ' ');
            else
                text.insert(0, fill, ' ');
        }
        return text;
    }

    std::string_view pattern_;
    std::initializer_list<FormatArg> args_;
    const TFormatSettings &settings_;
};

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args, const TFormatSettings &settings)
{
    return Formatter(pattern, args, settings).Run();
}

std::optional<std::set<FormatArgumentUse>> FormatArgumentUses(std::string_view pattern)
{
    std::set<FormatArgumentUse> uses;
    PatternWalker walker(pattern);
    std::string literal;
    Specifier spec;
    while (walker.Next(literal, spec)) {
        // Type letters Convert would refuse are rejected here; indices are not limited, as no
        // arguments are known.
        if (SpecifierTypes.find(spec.type) == std::string_view::npos)
            return std::nullopt;
        // Repeated uses of one index with one letter collapse into one entry.
        uses.insert({spec.argument, spec.type});
    }
    if (walker.Failed())
        return std::nullopt;
    return uses;
}
