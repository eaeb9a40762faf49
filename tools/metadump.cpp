// metadump FILE: lists the metadata the program reads from a JPEG or TIFF file, as the
// containers export it, followed by the comment and the readers' warnings. On a reader's
// message it prints the message and exits 1.
#include "Exceptions.h"
#include "fpeMetadata.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintSection(const std::string &heading, const std::string &text)
{
    std::cout << "\n*** " << heading << " ***\n" << text << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: metadump FILE\n";
        return 2;
    }
    TImgInfo info;
    try {
        info.LoadMetadataFile(argv[1]);
        std::vector<std::string> lines;
        if (info.ExifData())
            info.ExifData()->ExportToStrings(lines, ": ");
        if (info.IptcData())
            info.IptcData()->ExportToStrings(lines, {}, ": ");
        if (info.XmpData())
            info.XmpData()->ExportToStrings(lines, {}, ": ");
        for (const std::string &line : lines)
            std::cout << line << "\n";
    } catch (const Exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (info.HasComment())
        PrintSection("Comment", info.GetComment());
    for (const std::string &warning : info.Warnings())
        std::cout << "Warning: " << warning << "\n";
    return 0;
}
