#include "Format.h"

#include "Exceptions.h"
#include "NumberText.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

struct Specifier {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

class Formatter {
public:
    Formatter(std::string_view pattern, std::initializer_list<FormatArg> args, const TFormatSettings &settings)
        : pattern_(pattern), args_(args), settings_(settings)
    {
    }

    std::string Run()
    {
        std::string result;
        size_t i = 0;
        while (i < pattern_.size()) {
            const size_t percent = pattern_.find('%', i);
            result.append(pattern_.substr(i, percent == std::string_view::npos ? std::string_view::npos : percent - i));
            if (percent == std::string_view::npos)
                break;
            i = percent + 1;
            if (i < pattern_.size() && pattern_[i] == '%') {
                result += '%';
                ++i;
                continue;
            }
            result += Expand(i);
        }
        return result;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError("Format \"" + std::string(pattern_) + "\" invalid or incompatible with argument");
    }

    int ReadNumber(size_t &i) const
    {
        int value = 0;
        while (i < pattern_.size() && std::isdigit(static_cast<unsigned char>(pattern_[i]))) {
            value = value * 10 + (pattern_[i] - '0');
            if (value > 100000)
                Invalid();
            ++i;
        }
        return value;
    }

    // Reads one specifier starting after its "%" and returns its text.
    std::string Expand(size_t &i)
    {
        Specifier spec;
        size_t digitsStart = i;
        int number = ReadNumber(i);
        if (i < pattern_.size() && pattern_[i] == ':') {
            if (i == digitsStart)
                Invalid();
            nextArg_ = static_cast<size_t>(number);
            ++i;
            digitsStart = i;
            number = -1;
        }
        if (i < pattern_.size() && pattern_[i] == '-' && i == digitsStart) {
            spec.leftAlign = true;
            ++i;
            digitsStart = i;
            number = ReadNumber(i);
        } else if (number < 0) {
            number = ReadNumber(i);
        }
        if (i > digitsStart)
            spec.width = number;
        if (i < pattern_.size() && pattern_[i] == '.') {
            ++i;
            spec.precision = ReadNumber(i);
        }
        if (i >= pattern_.size())
            Invalid();
        spec.type = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern_[i++])));
        if (nextArg_ >= args_.size())
            throw EConvertError("Invalid argument index in format \"" + std::string(pattern_) + "\"");
        const FormatArg &arg = args_.begin()[nextArg_++];
        return Pad(Convert(spec, arg), spec);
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
            RequireNumber(arg);
            return FloatToStrFixed(arg.Float(), spec.precision < 0 ? 2 : spec.precision, settings_);
        case 'g':
            RequireNumber(arg);
            return FloatToStrGeneral(arg.Float(), spec.precision < 0 ? 15 : spec.precision, settings_);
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
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        std::string digits = std::to_string(magnitude);
        if (precision > 0 && digits.size() < static_cast<size_t>(precision))
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return value < 0 ? "-" + digits : digits;
    }

    static std::string HexText(const FormatArg &arg, int precision)
    {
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
    size_t nextArg_ = 0;
};

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args, const TFormatSettings &settings)
{
    return Formatter(pattern, args, settings).Run();
}
