// Embedded pictures: their attributes, decoding by content from base64 data URLs only, placement
// and resampling, what is never fetched, and drawings built to exhaust memory or the stack.
#include "SvgImage.h"

#include "BGRASVG.h"
#include "RegisterFormats.h"
#include "RsvgComparison.h"
#include "SvgColorProfile.h"
#include "SvgGroup.h"
#include "SvgImageReader.h"
#include "SvgPictureBudget.h"
#include "SvgStyle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;
using U = TCSSUnit;

namespace {

class SvgImageTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so every test below, under any of the three
    // aliases, can decode PNG, JPEG, GIF and SVG pictures and read drawings given as text.
    static void SetUpTestSuite()
    {
        RegisterImageFormats();
        RegisterSvgFormat();
    }
};
using SvgImage = SvgImageTest;
using SvgImageReference = SvgImageTest;
using SvgImageHostile = SvgImageTest;

// Declares the xlink namespace as well as SVG so that bodies may use xlink:href;
// Drawing("<image/>") gives a 100 x 100 root holding one image.
std::string Drawing(const std::string &body, int width = 100, int height = 100)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           std::to_string(width) + "' height='" + std::to_string(height) + "'>" + body + "</svg>";
}

TBGRABitmap Render(const std::string &text)
{
    auto svg = TBGRASVG::CreateWithText(text);
    return svgtest::DrawWhole(*svg);
}

// A picture made by ImageMagick from its arguments, as the bytes of the file it wrote.
QByteArray MakePicture(const QStringList &arguments, const QString &fileName)
{
    // The temporary folder is deleted when the function returns, so the written file is read back
    // before then; a failing convert is reported with the file name but does not stop the
    // function.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(fileName);
    EXPECT_EQ(RunProgram("convert", arguments + QStringList{path}), 0) << fileName.toStdString();
    const std::vector<uint8_t> bytes = ReadFileBytes(path.toStdString());
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// coreutils' base64, which breaks its output into lines of 76 characters.
std::string DataUrl(const std::string &header, const QByteArray &bytes)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("bytes");
    WriteFileBytes(path.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QByteArray encoded;
    EXPECT_EQ(RunProgram("base64", {path}, &encoded), 0);
    // The base64 output is kept as it came, line breaks and final newline included, so these URLs
    // exercise whitespace inside the base64 part.
    return "data:" + header + "," + encoded.toStdString();
}

// Encodes with Qt's PNG writer into memory, so no file is written.
QByteArray PngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Unlike DataUrl, this URL is one unbroken line of base64.
std::string PngUrl(const QImage &image)
{
    return "data:image/png;base64," + PngOf(image).toBase64().toStdString();
}

// 200 x 100 in four flat quadrants: red, lime above; blue, yellow below.
QImage Quadrants()
{
    QImage image(200, 100, QImage::Format_RGBA8888);
    // Each quadrant is 100 x 50 pixels, split at x = 100 and y = 50; the tests below sample inside
    // them to tell where and how the picture landed.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            image.setPixelColor(x, y, y < 50 ? (x < 100 ? Qt::red : Qt::green) : (x < 100 ? Qt::blue : Qt::yellow));
    return image;
}

std::string ImageElement(const std::string &url, const std::string &attributes)
{
    // The URL sits in single quotes, so it must hold none.
    return "<image " + attributes + " xlink:href='" + url + "'/>";
}

std::string SvgUrl(const std::string &drawing)
{
    // The drawing is encoded as one unbroken base64 line, which lets drawings be nested inside one
    // another as pictures.
    return "data:image/svg+xml;base64," + QByteArray::fromStdString(drawing).toBase64().toStdString();
}

// A drawing of its own size, a view box to match, and nothing around the body.
std::string SizedDrawing(int width, int height, const std::string &body)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" + w +
           "' height='" + h + "' viewBox='0 0 " + w + " " + h + "'>" + body + "</svg>";
}

int InkedPixels(const TBGRABitmap &picture)
{
    int count = 0;
    // A pixel counts if its alpha is anything but zero, so a result of 0 means nothing at all was
    // drawn, not even faint edges.
    for (size_t i = 0; i < picture.PixelCount(); ++i)
        count += picture.Data()[i].alpha != 0;
    return count;
}

// A socket listening on a free port of 127.0.0.1 that tells whether anyone knocked.
class Listener {
public:
    // The address is zeroed, so its port is 0 and the system picks a free one, which getsockname
    // then reads back into port_.
    Listener() : socket_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr *>(&address), length), 0);
        EXPECT_EQ(listen(socket_, 8), 0);
        getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // Copying is deleted so that the descriptor is closed exactly once.
    ~Listener() { close(socket_); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    int Port() const { return port_; }
    // Waits up to 100 ms for the listening socket to become readable, which happens when a
    // connection is pending; no connection is ever accepted.
    bool WasConnected() const
    {
        pollfd waiting{socket_, POLLIN, 0};
        return poll(&waiting, 1, 100) > 0;
    }

private:
    int socket_;
    int port_ = 0;
};

TSVGImage &FirstImage(TBGRASVG &svg)
{
    // The cast on a reference throws std::bad_cast if the first element is not an image, failing
    // the test rather than reading the wrong type.
    return dynamic_cast<TSVGImage &>(*svg.Content().ElementAt(0));
}

} // namespace

TEST_F(SvgImage, FactoryMakesTheThreeClasses)
{
    struct Case {
        const char *tag;
        const std::type_info &type;
    };
    for (const Case &c : {Case{"image", typeid(TSVGImage)}, Case{"colorprofile", typeid(TSVGColorProfile)},
                          Case{"style", typeid(TSVGStyle)}}) {
        auto svg = TBGRASVG::CreateWithText(Drawing(std::string("<") + c.tag + "/>"));
        TSVGElement &element = *svg->Content().ElementAt(0);
        // typeid on a reference to a polymorphic object gives its dynamic type, so the exact class
        // is checked, not merely a base.
        EXPECT_EQ(typeid(element), c.type) << c.tag;
    }
}

TEST_F(SvgImage, AttributesReadAndWritten)
{
    // The second image uses a plain href with no xlink prefix, and its value must still be read.
    auto svg = TBGRASVG::CreateWithText(Drawing("<image/><image href='#plain'/>"));
    TSVGImage &image = FirstImage(*svg);
    EXPECT_EQ(image.GetX().value, 0);
    EXPECT_EQ(image.GetWidth().value, 0);
    EXPECT_EQ(image.GetPreserveAspectRatio(), DefaultPreserveAspectRatio());
    EXPECT_EQ(image.GetImageRendering(), TSVGImageRendering::sirAuto);
    EXPECT_FALSE(image.GetExternalResourcesRequired());
    EXPECT_EQ(image.GetImageHref(), "");
    EXPECT_TRUE(image.ImageBitmap().Empty());
    EXPECT_EQ(dynamic_cast<TSVGImage &>(*svg->Content().ElementAt(1)).GetImageHref(), "#plain");

    // The value is written with six decimals, so 1.23456789 mm becomes "1.234568mm"; percent is
    // written as "%".
    image.SetX({1.23456789f, U::cuMillimeter});
    image.SetHeight({50, U::cuPercent});
    image.SetPreserveAspectRatio(TextToPreserveAspectRatio("xMaxYMin slice"));
    image.SetExternalResourcesRequired(true);
    image.SetImageHref("data:,x");
    pugi::xml_node node = image.GetXmlNode();
    EXPECT_STREQ(node.attribute("x").value(), "1.234568mm");
    EXPECT_STREQ(node.attribute("height").value(), "50%");
    EXPECT_STREQ(node.attribute("preserveAspectRatio").value(), "xMaxYMin slice");
    EXPECT_STREQ(node.attribute("externalResourcesRequired").value(), "true");
    EXPECT_STREQ(node.attribute("xlink:href").value(), "data:,x");
    const std::pair<TSVGImageRendering, const char *> written[] = {
        {TSVGImageRendering::sirAuto, "auto"},
        {TSVGImageRendering::sirSmooth, "smooth"},
        {TSVGImageRendering::sirHighQuality, "high-quality"},
        {TSVGImageRendering::sirCrispEdges, "crisp-edges"},
        {TSVGImageRendering::sirPixelated, "pixelated"},
    };
    // Each pass first puts "pixelated" in the style so that SetImageRendering can be seen to
    // remove that declaration and write the attribute, which is then what is read back.
    for (const auto &[rendering, text] : written) {
        image.SetStyleValue("image-rendering", "pixelated");
        image.SetImageRendering(rendering);
        EXPECT_STREQ(node.attribute("image-rendering").value(), text);
        EXPECT_FALSE(image.HasStyleValue("image-rendering"));
        EXPECT_EQ(image.GetImageRendering(), rendering);
    }
}

// "image-rendering" is a presentation value: own style, a sheet's rule, or a group's.
TEST_F(SvgImage, ImageRenderingReadAsAPresentationValue)
{
    // Keywords match case-sensitively ("Pixelated" gives auto), unknown ones give auto, and the
    // older optimizeQuality and optimizeSpeed map to smooth and pixelated.
    const std::pair<const char *, TSVGImageRendering> keywords[] = {
        {"auto", TSVGImageRendering::sirAuto},
        {"smooth", TSVGImageRendering::sirSmooth},
        {"optimizeQuality", TSVGImageRendering::sirSmooth},
        {"high-quality", TSVGImageRendering::sirHighQuality},
        {"crisp-edges", TSVGImageRendering::sirCrispEdges},
        {"pixelated", TSVGImageRendering::sirPixelated},
        {"optimizeSpeed", TSVGImageRendering::sirPixelated},
        {"Pixelated", TSVGImageRendering::sirAuto},
        {"bogus", TSVGImageRendering::sirAuto},
    };
    for (const auto &[keyword, rendering] : keywords) {
        const std::string k = keyword;
        // In the first form, the style declaration must win over the attribute's "smooth"; in the
        // third, the value comes only from the enclosing group.
        const std::string forms[] = {
            "<image style='image-rendering:" + k + "' image-rendering='smooth'/>",
            "<style>image{image-rendering:" + k + "}</style><image/>",
            "<g image-rendering='" + k + "'><image/></g>",
        };
        for (const std::string &form : forms) {
            auto svg = TBGRASVG::CreateWithText(Drawing(form));
            TSVGImage *image = nullptr;
            // The last argument must make the walk reach the image inside the group form, or the
            // assertion below fails.
            svg->Content().VisitElements(
                [&](TSVGElement *element, void *, bool &) {
                    if (auto *found = dynamic_cast<TSVGImage *>(element))
                        image = found;
                },
                nullptr, true);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetImageRendering(), rendering) << form;
        }
    }
}

TEST_F(SvgImage, ConvertLengthsToUnitKeepsAbsentAttributesAbsent)
{
    // A unitless 96 is read as 96 px, that is one inch, so both values become 25.4 mm.
    auto svg = TBGRASVG::CreateWithText(Drawing("<image x='96' width='1in'/>"));
    TSVGImage &image = FirstImage(*svg);
    image.ConvertLengthsToUnit(U::cuMillimeter);
    EXPECT_STREQ(image.GetXmlNode().attribute("x").value(), "25.4mm");
    EXPECT_STREQ(image.GetXmlNode().attribute("width").value(), "25.4mm");
    // Attributes never given must stay absent rather than being written as zero.
    EXPECT_FALSE(image.HasAttribute("y"));
    EXPECT_FALSE(image.HasAttribute("height"));
}

// Each picture is drawn at its own size on whole units; the URLs are broken over lines.
TEST_F(SvgImageReference, PicturesOfEveryKindMatchRsvg)
{
    const QByteArray opaque = MakePicture({"-size", "16x12", "gradient:red-blue"}, "opaque.png");
    const QByteArray alpha = MakePicture(
        {"-size", "16x12", "xc:none", "-fill", "rgba(255,0,0,0.5)", "-draw", "rectangle 2,2 10,8"}, "PNG32:alpha.png");
    const QByteArray palette =
        MakePicture({"-size", "16x12", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 7,11"}, "PNG8:palette.png");
    const QByteArray jpeg = MakePicture(
        {"-size", "16x16", "xc:#3060a0", "-fill", "#e0c040", "-draw", "rectangle 8,0 15,15", "-quality", "95"},
        "photo.jpg");
    const QByteArray gif =
        MakePicture({"-size", "16x12", "xc:green", "-fill", "yellow", "-draw", "rectangle 4,4 11,7"}, "flat.gif");
    const std::string drawing = SizedDrawing(32, 24,
                                             "<rect width='32' height='24' fill='#ffd000'/>"
                                             "<circle cx='16' cy='12' r='8' fill='navy' fill-opacity='0.7'/>"
                                             "<path d='M0 24 L32 0' stroke='green' stroke-width='3'/>");
    const QByteArray svg = QByteArray::fromStdString(drawing);
    struct Case {
        std::string name, body;
    };
    const std::string at = "x='10' y='20' width='16' height='12'";
    // Each box matches its picture's own size: 16 x 16 for the JPEG, 32 x 24 for the SVG, 16 x 12
    // for the rest; the last cases add parameters, an empty media type, percentages, transforms
    // and opacity.
    const Case cases[] = {
        {"opaque_png", ImageElement(DataUrl("image/png;base64", opaque), at)},
        {"alpha_png", ImageElement(DataUrl("image/png;base64", alpha), at)},
        {"palette_png", ImageElement(DataUrl("image/png;base64", palette), at)},
        {"jpeg", ImageElement(DataUrl("image/jpeg;base64", jpeg), "x='10' y='20' width='16' height='16'")},
        {"gif", ImageElement(DataUrl("image/gif;base64", gif), at)},
        {"svg", ImageElement(DataUrl("image/svg+xml;base64", svg), "x='10' y='20' width='32' height='24'")},
        {"svg_with_charset",
         ImageElement(DataUrl("image/svg+xml;charset=utf-8;base64", svg), "x='30' y='5' width='32' height='24'")},
        {"media_type_parameters", ImageElement(DataUrl("image/png;charset=utf-8;base64", opaque), at)},
        {"no_media_type", ImageElement(DataUrl(";base64", opaque), at)},
        {"percent_sizes",
         ImageElement(DataUrl("image/png;base64", opaque), "x='10%' y='20%' width='50%' height='25%'")},
        {"rotated", ImageElement(DataUrl("image/png;base64", opaque),
                                 "x='20' y='20' width='60' height='45' transform='rotate(30 50 50)'")},
        {"scaled", ImageElement(DataUrl("image/png;base64", palette), at + " transform='scale(2.5 1.5)'")},
        {"opacity_on_image", ImageElement(DataUrl("image/png;base64", opaque), at + " opacity='0.5'")},
        {"opacity_on_group", "<g opacity='0.5'>" + ImageElement(DataUrl("image/png;base64", opaque), at) + "</g>"},
    };
    // An empty result means the drawing matched the reference kept under the given name.
    for (const Case &c : cases)
        EXPECT_EQ(svgtest::DifferenceFromRsvg(Drawing(c.body), "image_" + c.name), "");
}

TEST_F(SvgImageReference, AlignmentsMatchRsvg)
{
    const std::string url = PngUrl(Quadrants());
    const char *alignments[] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax", "none"};
    // Ten boxes are laid side by side, 10 units apart, so the drawing is 10 × (w + 10) wide, 1100
    // for w = 100. With meet, the 200 x 100 picture scales by 0.5 to 100 x 50 in both boxes, so
    // only the Y part of the alignment moves it; "none" stretches it over the box.
    for (const auto &[boxWidth, boxHeight] : {std::pair{100, 100}, std::pair{100, 300}}) {
        std::string body;
        int x = 0;
        for (const char *alignment : alignments) {
            body +=
                ImageElement(url, "x='" + std::to_string(x) + "' width='" + std::to_string(boxWidth) + "' height='" +
                                      std::to_string(boxHeight) + "' preserveAspectRatio='" + alignment + "'");
            x += boxWidth + 10;
        }
        EXPECT_EQ(
            svgtest::DifferenceFromRsvg(Drawing(body, x, boxHeight), "image_alignments_" + std::to_string(boxHeight)),
            "");
    }
}

// The three resampling profiles on a black and a white pixel drawn 100 wide: a step, a
// half-cosine and a straight ramp between the pixels' centres at 25 and 75.
TEST_F(SvgImage, ImageRenderingChoosesTheResamplingProfile)
{
    // Stretched to 100 wide with preserveAspectRatio none, each source pixel spans 50 units, with
    // centres at 25 and 75.
    QImage pair(2, 1, QImage::Format_RGBA8888);
    pair.setPixelColor(0, 0, Qt::black);
    pair.setPixelColor(1, 0, Qt::white);
    const std::string url = PngUrl(pair);
    struct Case {
        const char *rendering;
        int at37, at62; // grey levels a quarter of the way from each centre
    };
    // Pixel 37 is sampled at 37.5, a quarter of the way from 25 to 75. A straight ramp gives 0.25
    // × 255 ≈ 64 and 191, which is what smooth and high-quality expect. A half-cosine gives (1 −
    // cos 45°) / 2 ≈ 0.146, that is 37 and 218, for auto and crisp-edges. A step gives 0 and 255
    // for pixelated.
    const Case cases[] = {
        {"pixelated", 0, 255}, {"smooth", 64, 191},      {"high-quality", 64, 191},
        {"auto", 37, 218},     {"crisp-edges", 37, 218},
    };
    for (const Case &c : cases) {
        const TBGRABitmap picture =
            Render(Drawing(ImageElement(url, std::string("width='100' height='50' preserveAspectRatio='none' "
                                                         "image-rendering='") +
                                                 c.rendering + "'")));
        EXPECT_NEAR(picture.GetPixelAt(37, 25).red, c.at37, 6) << c.rendering;
        EXPECT_NEAR(picture.GetPixelAt(62, 25).red, c.at62, 6) << c.rendering;
    }
}

// The 200 x 100 picture in a 100 x 100 box at (50, 50): meet leaves 25 units above and below,
// slice covers the box and reaches 50 units past it on both sides, unclipped.
TEST_F(SvgImage, MeetFitsAndSliceReachesPastTheBox)
{
    const std::string url = PngUrl(Quadrants());
    const std::string box = "x='50' y='50' width='100' height='100' ";
    // With meet, the scale is 0.5, giving 100 x 50 placed at y 75 to 125; 70 and 130 lie outside
    // it, and 80 and 120 fall in the red and yellow quadrants.
    const TBGRABitmap meet = Render(Drawing(ImageElement(url, box), 200, 200));
    EXPECT_EQ(meet.GetPixelAt(100, 70).alpha, 0);
    EXPECT_EQ(meet.GetPixelAt(60, 80), BGRA(255, 0, 0));
    EXPECT_EQ(meet.GetPixelAt(140, 120), BGRA(255, 255, 0));
    EXPECT_EQ(meet.GetPixelAt(100, 130).alpha, 0);

    // With slice, the scale is 1, giving 200 x 100 centred at x 0 to 200 and y 50 to 150; x 10 and
    // 190 lie outside the box yet are drawn, while y 40 is above the picture.
    const TBGRABitmap slice =
        Render(Drawing(ImageElement(url, box + "preserveAspectRatio='xMidYMid slice'"), 200, 200));
    EXPECT_EQ(slice.GetPixelAt(10, 60), BGRA(255, 0, 0));
    EXPECT_EQ(slice.GetPixelAt(190, 140), BGRA(255, 255, 0));
    EXPECT_EQ(slice.GetPixelAt(100, 40).alpha, 0);
}

TEST_F(SvgImage, PicturesNoReaderTakesAndBadBoxesDrawNothing)
{
    const QByteArray png = PngOf(Quadrants());
    std::vector<char> random(600);
    // The seed is fixed, so the random bytes are the same on every run.
    std::mt19937 generator(7);
    for (char &byte : random)
        byte = static_cast<char>(generator());
    const std::string url = "data:image/png;base64," + png.toBase64().toStdString();
    // A truncated PNG, random bytes, empty data, invalid base64, a URL with no comma,
    // percent-encoded data, a missing width, negative sizes and a zero height must each leave
    // every pixel transparent.
    const std::string cases[] = {
        ImageElement("data:image/png;base64," + png.left(20).toBase64().toStdString(), "width='100' height='100'"),
        ImageElement("data:image/png;base64," + QByteArray(random.data(), 600).toBase64().toStdString(),
                     "width='100' height='100'"),
        ImageElement("data:image/png;base64,", "width='100' height='100'"),
        ImageElement("data:image/png;base64,!!!!====@@", "width='100' height='100'"),
        ImageElement("data:image/png;base64", "width='100' height='100'"),
        ImageElement("data:image/png,%89PNG", "width='100' height='100'"),
        ImageElement(url, "height='100'"),
        ImageElement(url, "width='100' height='-100'"),
        ImageElement(url, "width='-100' height='100'"),
        ImageElement(url, "width='100' height='0'"),
    };
    for (const std::string &body : cases)
        EXPECT_EQ(InkedPixels(Render(Drawing(body))), 0) << body.substr(0, 200);
}

TEST_F(SvgImage, TheBytesDecideTheFormatNotTheNamedType)
{
    const std::string png = PngOf(Quadrants()).toBase64().toStdString();
    // The URL names JPEG but carries PNG bytes, and the picture still decodes and fills its box.
    const TBGRABitmap picture =
        Render(Drawing(ImageElement("data:image/jpeg;base64," + png, "width='200' height='100'"), 200, 100));
    EXPECT_EQ(picture.GetPixelAt(20, 20), BGRA(255, 0, 0));
    EXPECT_EQ(picture.GetPixelAt(180, 80), BGRA(255, 255, 0));
}

TEST_F(SvgImage, SetImageBitmapStoresAPngThatDecodesToTheSamePixels)
{
    auto svg = TBGRASVG::CreateWithText(Drawing(""));
    TBGRABitmap bitmap(3, 2);
    const TBGRAPixel colours[] = {BGRA(255, 0, 0), BGRA(0, 255, 0, 128), BGRA(0, 0, 0, 0),
                                  BGRA(1, 2, 3),   BGRA(250, 0, 250, 1), BGRA(9, 99, 199)};
    for (int i = 0; i < 6; ++i)
        bitmap.SetPixelAt(i % 3, i / 3, colours[i]);
    // Given a bitmap, AppendImage writes it as a base64 PNG data URL and writes the size in the
    // given unit.
    TSVGImage &image = svg->Content().AppendImage(TPointF{1, 2}, TPointF{30, 20}, bitmap, U::cuMillimeter);
    EXPECT_STREQ(image.GetXmlNode().attribute("width").value(), "30mm");
    const std::string href = image.GetImageHref();
    ASSERT_TRUE(href.starts_with("data:image/png;base64,"));
    const TBGRABitmap &decoded = image.ImageBitmap();
    ASSERT_EQ(decoded.Width(), 3);
    ASSERT_EQ(decoded.Height(), 2);
    // Pixels come back exactly, including half-transparent, fully transparent and alpha-1 ones, so
    // the stored colours must not be altered.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(decoded.GetPixelAt(i % 3, i / 3), colours[i]) << i;

    // ImageMagick reads the stored bytes as the same picture.
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("stored.png");
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(href.substr(href.find(',') + 1)));
    WriteFileBytes(path.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QByteArray description;
    ASSERT_EQ(RunProgram("convert", {path, "-format", "%wx%h %[pixel:p{1,1}]", "info:"}, &description), 0);
    // The pixel at (1, 1) is colours[4]; its alpha of 1 reads as 1/255 ≈ 0.00392157.
    EXPECT_EQ(description.toStdString(), "3x2 srgba(250,0,250,0.00392157)");

    // The same URL keeps the decoded picture; another drops it.
    const TBGRABitmap *held = &image.ImageBitmap();
    // Setting the same URL keeps the same bitmap object without decoding again, while a different
    // URL replaces it with the 200-wide picture.
    image.SetImageHref(href);
    EXPECT_EQ(&image.ImageBitmap(), held);
    EXPECT_EQ(image.ImageBitmap().GetPixelAt(0, 0), colours[0]);
    image.SetImageHref(PngUrl(Quadrants()));
    EXPECT_EQ(image.ImageBitmap().Width(), 200);

    // An empty pointer removes the href under both of its names and empties the bitmap.
    image.SetImageBitmap(std::unique_ptr<TBGRABitmap>());
    EXPECT_FALSE(image.HasAttribute("xlink:href"));
    EXPECT_FALSE(image.HasAttribute("href"));
    EXPECT_TRUE(image.ImageBitmap().Empty());
}

TEST_F(SvgImage, AppendersPlaceThePictureFromEachSource)
{
    auto svg = TBGRASVG::CreateWithText(Drawing(""));
    TMemoryStream stream;
    const QByteArray png = PngOf(Quadrants());
    stream.Write(png.constData(), png.size());
    // The media type given is copied into the URL unchanged, yet the picture decodes because its
    // bytes decide the format; cuCustom writes y with no unit.
    TSVGImage &fromStream = svg->Content().AppendImage(5, 6, 7, 8, stream, "image/x-anything", U::cuCustom);
    EXPECT_EQ(fromStream.GetImageHref(), "data:image/x-anything;base64," + png.toBase64().toStdString());
    EXPECT_EQ(fromStream.ImageBitmap().Width(), 200);
    EXPECT_STREQ(fromStream.GetXmlNode().attribute("y").value(), "6");
    // This overload takes ownership of the bitmap, and cuPixel writes "px".
    TSVGImage &handed = svg->Content().AppendImage(TPointF{0, 0}, TPointF{4, 4},
                                                   std::make_unique<TBGRABitmap>(4, 4, BGRA(0, 0, 255)), U::cuPixel);
    EXPECT_EQ(handed.ImageBitmap().GetPixelAt(3, 3), BGRA(0, 0, 255));
    EXPECT_STREQ(handed.GetXmlNode().attribute("height").value(), "4px");
}

// Only data travels in a URL: names of files, file URLs and network addresses are never opened.
TEST_F(SvgImage, NothingIsEverFetched)
{
    QTemporaryDir folder;
    const QByteArray png = PngOf(Quadrants());
    const std::string picturePath = QDir(folder.path()).filePath("beside.png").toStdString();
    // The picture is placed next to the drawing file, so a relative name or a file URL would find
    // real bytes if either were opened.
    WriteFileBytes(picturePath, std::vector<uint8_t>(png.begin(), png.end()));
    Listener listener;
    const std::string address = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/";
    const std::string box = "width='200' height='100'";
    // A relative name, a file URL, an HTTP URL to the local listener, and a stylesheet @import of
    // that same address.
    const std::string body = ImageElement("beside.png", box) + ImageElement("file://" + picturePath, box) +
                             ImageElement(address + "beside.png", box) + "<style>@import url(" + address +
                             "sheet.css);</style>";
    const std::string drawingPath = QDir(folder.path()).filePath("drawing.svg").toStdString();
    const std::string text = Drawing(body, 200, 100);
    WriteFileBytes(drawingPath, std::vector<uint8_t>(text.begin(), text.end()));
    auto svg = TBGRASVG::CreateWithFile(drawingPath);
    EXPECT_EQ(InkedPixels(svgtest::DrawWhole(*svg)), 0);
    EXPECT_FALSE(listener.WasConnected());
}

// 10,000 images sharing a picture that fills a quarter of the budget: four are decoded, the
// rest draw nothing; the budget is the drawing's, so the next drawing decodes again.
TEST_F(SvgImageHostile, ManyLargePicturesStayWithinTheDrawingsBudget)
{
    const uint64_t savedLimit = TSVGPictureBudget::Limit();
    // The budget is 2^20; each 512 x 512 picture charges 2^18 (its pixel count), so four fit
    // exactly.
    TSVGPictureBudget::SetLimit(uint64_t{1} << 20);
    QImage zeros(512, 512, QImage::Format_RGBA8888);
    // A transparent picture draws no ink either way, so the test counts decoded bitmaps instead.
    zeros.fill(Qt::transparent);
    const std::string element = ImageElement(PngUrl(zeros), "width='10' height='10'");
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += element;
    // A fresh drawing in the second round must again decode four, so the budget used cannot carry
    // over between drawings.
    for (int round = 0; round < 2; ++round) {
        auto svg = TBGRASVG::CreateWithText(Drawing(body));
        svgtest::DrawWhole(*svg);
        int decoded = 0;
        // The body holds only images, so every item can be cast.
        for (int i = 0; i < svg->Content().CountItems(); ++i)
            decoded += !dynamic_cast<TSVGImage &>(*svg->Content().ElementAt(i)).ImageBitmap().Empty();
        EXPECT_EQ(decoded, 4);
        EXPECT_EQ(svg->DataLink().PictureBudget()->Used(), uint64_t{1} << 20);
    }
    // Puts back the limit read at the start, so later tests see it unchanged.
    TSVGPictureBudget::SetLimit(savedLimit);
}

TEST_F(SvgImageHostile, AHugeDataUrlOfNoPictureDrawsNothing)
{
    std::string url = "data:image/png;base64,";
    // Fifty million 'A's are valid base64 for 37.5 million zero bytes, which no reader takes as a
    // picture.
    url.append(50 * 1000 * 1000, 'A');
    EXPECT_EQ(InkedPixels(Render(Drawing(ImageElement(url, "width='100' height='100'")))), 0);
}

// The same 10,000 images naming an SVG picture of an 8192 x 8192 view box, 2^26 pixels each:
// the budget of 2^28 holds four, every other one is refused before its bitmap is made.
TEST_F(SvgImageHostile, ManyHugeSvgPicturesStayWithinTheDrawingsBudget)
{
    const std::string element = ImageElement(SvgUrl("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8192 8192'>"
                                                    "<rect width='8192' height='8192' fill='red'/></svg>"),
                                             "width='10' height='10'");
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += element;
    auto svg = TBGRASVG::CreateWithText(Drawing(body));
    const TBGRABitmap picture = svgtest::DrawWhole(*svg);
    // Red at (5, 5) shows that the first image, within its 10 x 10 box, is drawn.
    EXPECT_EQ(picture.GetPixelAt(5, 5), BGRA(255, 0, 0));
    int decoded = 0;
    for (int i = 0; i < svg->Content().CountItems(); ++i) {
        const TBGRABitmap &bitmap = dynamic_cast<TSVGImage &>(*svg->Content().ElementAt(i)).ImageBitmap();
        if (!bitmap.Empty()) {
            ++decoded;
            // A decoded SVG picture is made at its view box size, 8192, not at the size of its
            // 10-unit box.
            EXPECT_EQ(bitmap.Width(), 8192);
        }
    }
    EXPECT_EQ(decoded, 4);
    // Four pictures of 2^26 each make up 2^28 used.
    EXPECT_EQ(svg->DataLink().PictureBudget()->Used(), uint64_t{1} << 28);
}

namespace {

// A drawing and the pictures nested in it, one inside the next: each level draws a 4-unit blue
// stripe and holds the next level to the right of it at 1:1, so the stripes drawn tell how deep
// the pictures were decoded. The pictures (not the drawing) hold their content in nested groups.
std::string StripedChain(int pictures, int groupLevels)
{
    // Built from the innermost picture outwards. Level L is 4 × (pictures + 1 − L) wide, and its
    // image box is 4 less, the exact width of the next drawing, so each level is held at 1:1. With
    // pictures = 2, the levels are 4, 8 and 12 wide.
    constexpr int Stripe = 4;
    std::string opening, closing;
    for (int group = 0; group < groupLevels; ++group) {
        opening += "<g>";
        closing += "</g>";
    }
    std::string drawing;
    for (int level = pictures; level >= 0; --level) {
        const int width = Stripe * (pictures + 1 - level);
        std::string body = "<rect width='4' height='10' fill='blue'/>";
        if (!drawing.empty())
            body += ImageElement(SvgUrl(drawing), "x='4' width='" + std::to_string(width - Stripe) + "' height='10'");
        // Level 0 is the outer drawing itself, which is never wrapped in groups.
        if (level > 0)
            body = opening + body + closing;
        drawing = SizedDrawing(width, 10, body);
    }
    return drawing;
}

// Per level of the chain, '1' for its stripe, '0' for nothing, '?' for anything else.
std::string StripesDrawn(const TBGRABitmap &picture)
{
    std::string stripes;
    // Samples the middle of each 4-unit stripe at y = 5, giving one character per level; a chain
    // of n pictures is 4 × (n + 1) wide and yields n + 1 characters.
    for (int x = 2; x < picture.Width(); x += 4) {
        const TBGRAPixel pixel = picture.GetPixelAt(x, 5);
        stripes += pixel == BGRA(0, 0, 255) ? '1' : pixel.alpha == 0 ? '0' : '?';
    }
    return stripes;
}

} // namespace

TEST_F(SvgImageHostile, SvgPicturesNestedTwentyDeepStopAtEight)
{
    const TBGRABitmap picture = Render(StripedChain(20, 0));
    // 21 levels: the drawing's stripe plus MaxPictureNesting nested ones are drawn, and the twelve
    // deeper levels are not. Afterwards the nesting count is back at 0.
    EXPECT_EQ(StripesDrawn(picture), std::string(1 + TSVGPictureDecoding::MaxPictureNesting, '1') + "000000000000");
    EXPECT_EQ(TSVGPictureDecoding::PictureNesting(), 0);
}

// Eight pictures one inside the next, each within the element depth a document may have: the
// chain counts as one, so the second picture, whose groups would reach past it, draws nothing
// and the stack never holds eight thousand levels.
TEST_F(SvgImageHostile, GroupsNestedDeepInEveryNestedPictureCountAsOneChain)
{
    const TBGRABitmap picture = Render(StripedChain(8, 1000));
    // Nine levels: the drawing and the first picture are drawn, and from the second onwards
    // nothing; the element depth offset returns to 0 once drawing ends.
    EXPECT_EQ(StripesDrawn(picture), "110000000");
    EXPECT_EQ(TSVGPictureDecoding::ElementDepthOffset(), 0);
}
