/*
 * Reads XPM images, taking XPM2 text as well as whatever the base XPM reader accepts. An XPM2
 * file, known by its first line, is rewritten in memory as an XPM3 C source in which each later
 * line becomes one quoted array element. The rewritten stream then goes to the base reader; any
 * other input is copied through unchanged.
 */
#include "BGRAReadXPM.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The whole first line an XPM2 file must have; the probe needs only its start.
constexpr char Xpm2Marker[] = "! XPM2";
// The marker's characters without the terminating NUL.
constexpr int Xpm2MarkerLength = 6;

// Lines ended by LF, CR LF or CR; a final line ending does not start another line.
std::vector<std::string> TextLines(const std::vector<uint8_t> &bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

// A C string literal of the line; quotes and backslashes among the pixel codes are escaped.
std::string Quoted(const std::string &line)
{
    std::string quoted = "\"";
    for (char c : line) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void WriteText(TStream &destination, const std::string &text)
{
    destination.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace

// Six bytes are read and the position is restored whatever they held, so the base probe and the
// later read both start at the same place.
bool TBGRAReaderXPM::ProbeImageData(TStream &stream)
{
    char start[Xpm2MarkerLength];
    const int64_t position = stream.Position();
    const bool isXpm2 = stream.Read(start, Xpm2MarkerLength) == Xpm2MarkerLength &&
                        std::memcmp(start, Xpm2Marker, Xpm2MarkerLength) == 0;
    stream.SetPosition(position);
    return isXpm2 || TFPReaderXPM::ProbeImageData(stream);
}

void TBGRAReaderXPM::RewriteXpm2AsXpm3(TStream &source, TStream &destination)
{
    const std::vector<uint8_t> bytes = source.ReadAll();
    const std::vector<std::string> lines = TextLines(bytes);
    // Input with fewer than two lines, or whose first line is not exactly the marker, is copied
    // unchanged; XPM3 files pass through this way.
    if (lines.size() < 2 || lines[0] != Xpm2Marker) {
        destination.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return;
    }
    WriteText(destination, "/* XPM */\nstatic char * data[] = {\n");
    // Every line after the marker, empty ones too, becomes an element, with commas between
    // elements and none after the last.
    for (size_t i = 1; i < lines.size(); ++i)
        WriteText(destination, Quoted(lines[i]) + (i + 1 < lines.size() ? ",\n" : "\n"));
    WriteText(destination, "}\n");
}

void TBGRAReaderXPM::ReadImageData(TStream &stream, TFPCustomImage &image)
{
    TMemoryStream xpm3;
    RewriteXpm2AsXpm3(stream, xpm3);
    xpm3.SetPosition(0);
    image.SetUsePalette(true);
    TFPReaderXPM::ReadImageData(xpm3, image);
}
