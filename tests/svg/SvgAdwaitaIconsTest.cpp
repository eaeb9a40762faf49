// Every scalable icon of the Adwaita theme, real drawings made by others in an optimiser's compact
// syntax, drawn at 48 x 48 by our reader and by rsvg-convert -w 48 -h 48 and compared within the
// reference drawings' bound. A failure names each icon and keeps its pictures.
#include "BGRASVG.h"

#include "ReferenceComparison.h"
#include "SvgReferencePictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

using namespace testsupport;
using namespace svgreference;

namespace {

const QString ThemeFolder = "/usr/share/icons/Adwaita";
constexpr int IconSize = 48;

// Icons left out, each with the reason: they use elements this reader does not draw yet, so a
// match today would be chance.
const std::map<std::string, std::string> &Departures()
{
    static const std::map<std::string, std::string> departures = {
        {"scalable/legacy/preferences-desktop-appearance-symbolic.svg",
         "embedded pictures under masks, clip paths and a colour-matrix filter"},
    };
    return departures;
}

// The theme's scalable icons, relative to the theme, in sets of a few so that each test stays
// short on a loaded machine.
std::vector<std::vector<std::string>> IconSets()
{
    constexpr size_t IconsPerSet = 16;
    std::vector<std::string> icons;
    QDirIterator it(ThemeFolder, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        icons.push_back(QDir(ThemeFolder).relativeFilePath(it.next()).toStdString());
    std::sort(icons.begin(), icons.end());
    std::vector<std::vector<std::string>> sets;
    for (size_t first = 0; first < icons.size(); first += IconsPerSet)
        sets.emplace_back(icons.begin() + first, icons.begin() + std::min(icons.size(), first + IconsPerSet));
    return sets;
}

class AdwaitaIcons : public testing::TestWithParam<std::vector<std::string>> {};

} // namespace

TEST_P(AdwaitaIcons, MatchRsvgConvertAt48)
{
    QTemporaryDir scratch;
    for (const std::string &icon : GetParam()) {
        if (Departures().count(icon))
            continue;
        const std::string path = QDir(ThemeFolder).filePath(QString::fromStdString(icon)).toStdString();
        const TBGRABitmap reference =
            DrawWithRsvg(path, scratch.path(), {"-w", QString::number(IconSize), "-h", QString::number(IconSize)});
        auto svg = TBGRASVG::CreateWithFile(path);
        const TBGRABitmap ours = DrawOurs(*svg, IconSize, IconSize);
        const ReferenceComparison comparison = CompareWithReference(ours, reference);
        std::string name = icon;
        std::replace(name.begin(), name.end(), '/', '-');
        EXPECT_TRUE(comparison.Passes(FlatToleranceAgainstCairo))
            << icon << ": " << comparison.Summary() << "; pictures: " << KeepPictures(name, ours, reference);
    }
}

// No icon at all means the theme is missing, which gtest reports as an uninstantiated suite. Each
// set is named after its first icon.
INSTANTIATE_TEST_SUITE_P(Theme, AdwaitaIcons, testing::ValuesIn(IconSets()),
                         [](const testing::TestParamInfo<std::vector<std::string>> &info) {
                             std::string name = info.param.front();
                             name = name.substr(0, name.rfind('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });
