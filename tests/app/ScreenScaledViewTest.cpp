// The image view, its animation and the explorer's preview fit and draw in screen pixels, so that under screen
// scaling a picture shows as it does unscaled. Run again at QT_SCALE_FACTOR 1.5 and 2 (tests/CMakeLists.txt).
#include "ImageLoaderFixture.h"
#include "TestSupport.h"
#include "UniversalDrawer.h"

#include <QImage>
#include <QtMath>
#include <optional>

namespace {

constexpr QRgb Ground = qRgb(0, 160, 0);
constexpr TBGRAPixel Marker = BGRA(255, 0, 0);

// A checkerboard of single pixels, which any resampling turns grey or into stripes; its top-left pixel is
// red, so that a turned or mirrored picture is told from the right one.
TBGRABitmap Checkerboard(int width, int height)
{
    TBGRABitmap board(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            board.SetPixelAt(x, y, (x + y) % 2 ? BGRA(255, 255, 255) : BGRA(0, 0, 0));
    board.SetPixelAt(0, 0, Marker);
    return board;
}

// A picture whose every pixel differs from its neighbours, red only at its top-left corner.
TBGRABitmap Gradient(int width, int height)
{
    TBGRABitmap picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixelAt(x, y,
                               BGRA(static_cast<uint8_t>(x * 7 % 200), static_cast<uint8_t>(y * 13 % 256),
                                    static_cast<uint8_t>((x + y) * 5 % 256)));
    picture.SetPixelAt(0, 0, Marker);
    return picture;
}

// The widget as the screen shows it: one pixel of the image per screen pixel.
QImage ScreenPixels(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the picture's red corner lies on the screen; none when it is missing or not the only red pixel.
std::optional<QPoint> MarkerPosition(const QImage &screen)
{
    std::optional<QPoint> found;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) == qRgb(Marker.red, Marker.green, Marker.blue)) {
                if (found)
                    return std::nullopt;
                found = QPoint(x, y);
            }
    return found;
}

// The first screen pixel from `corner` on that differs from the picture's, if any.
std::optional<QPoint> FirstDifference(const QImage &screen, QPoint corner, const TBGRABitmap &picture)
{
    const QImage expected = picture.AsQImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (!screen.rect().contains(corner + QPoint(x, y)) ||
                screen.pixel(corner + QPoint(x, y)) != expected.pixel(x, y))
                return QPoint(x, y);
    return std::nullopt;
}

void ExpectShownOneToOne(const QImage &screen, const TBGRABitmap &picture)
{
    const std::optional<QPoint> corner = MarkerPosition(screen);
    ASSERT_TRUE(corner) << "the picture's corner is not shown as one screen pixel";
    const std::optional<QPoint> difference = FirstDifference(screen, *corner, picture);
    EXPECT_FALSE(difference) << "picture pixel " << difference->x() << "," << difference->y() << " differs";
}

// A window of a plain colour holding the view at an odd place, where under a ratio of 1.5 its corner falls
// inside a screen pixel.
class ViewWindow {
public:
    explicit ViewWindow(QSize viewSize)
    {
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, QColor(Ground));
        window_.setPalette(palette);
        window_.setAutoFillBackground(true);
        view_->setGeometry(QRect(QPoint(3, 5), viewSize));
        sprite_->resize(viewSize);
        window_.resize(viewSize + QSize(7, 9));
    }
    TPictureView &View() { return *view_; }
    TBGRASpriteAnimation &Sprite() { return *sprite_; }
    QImage Screen() { return ScreenPixels(window_); }

private:
    QWidget window_;
    TPictureView *view_ = new TPictureView(false, &window_);
    TBGRASpriteAnimation *sprite_ = new TBGRASpriteAnimation(view_);
};

// The screen pixels that differ from the window's ground: where the view drew.
QRect DrawnArea(const QImage &screen)
{
    QRect drawn;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != Ground)
                drawn |= QRect(x, y, 1, 1);
    return drawn;
}

// Logical pixels of a side that holds `pixels` screen pixels only under this ratio or a smaller one.
int LogicalSideHolding(int pixels, qreal ratio)
{
    return qCeil(pixels / ratio) + 1;
}

TEST(ScreenScaledView, APictureThatFitsTheScreenPixelsShowsOnePicturePixelPerScreenPixel)
{
    const qreal ratio = ViewWindow(QSize(1, 1)).View().devicePixelRatioF();
    const TBGRABitmap board = Checkerboard(41, 23);
    struct Case {
        const char *what;
        QSize view;
        bool animated;
    };
    const Case cases[] = {
        {"smaller than the view", {80, 50}, false},
        // Larger than the view's logical pixels: it must not be shrunk, let alone enlarged again.
        {"as large as the view's screen pixels",
         {LogicalSideHolding(board.Width(), ratio), LogicalSideHolding(board.Height(), ratio)},
         false},
        {"animation frame", {80, 50}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ViewWindow window(c.view);
        if (c.animated)
            window.Sprite().Play(std::make_unique<FakeAnimation>(board));
        else
            window.View().SetPicture(board);
        ExpectShownOneToOne(window.Screen(), board);
    }
}

// A picture larger than the view's screen pixels fills their width, its aspect ratio kept (rounded down);
// fitted to the logical pixels and scaled up, its height comes out a pixel short.
TEST(ScreenScaledView, APictureLargerThanTheScreenPixelsIsShrunkToThem)
{
    ViewWindow window(QSize(95, 51));
    window.View().SetPicture(TBGRABitmap(300, 90, BGRA(0, 0, 255)));
    const QImage screen = window.Screen();
    const QRect drawn = DrawnArea(screen);
    EXPECT_EQ(drawn.width(), qFloor(95 * window.View().devicePixelRatioF()));
    EXPECT_EQ(drawn.height(), 90 * drawn.width() / 300);
    EXPECT_EQ(screen.pixel(drawn.center()), qRgb(0, 0, 255));
}

// Fitted to the view, the thin side of these comes to less than a screen pixel; it shows one pixel thick
// across the whole other side.
TEST(ScreenScaledView, APictureThinnerThanAScreenPixelOnceFittedShowsOnePixelThick)
{
    const QSize view(95, 51);
    struct Case {
        QSize picture;
        bool wide;
    };
    const Case cases[] = {{{4096, 1}, true}, {{1, 4096}, false}, {{40000, 8}, true}, {{65536, 8}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height());
        ViewWindow window(view);
        window.View().SetPicture(TBGRABitmap(c.picture.width(), c.picture.height(), BGRA(0, 0, 255)));
        const QImage screen = window.Screen();
        const QRect drawn = DrawnArea(screen);
        const qreal ratio = window.View().devicePixelRatioF();
        const QSize expected =
            c.wide ? QSize(qFloor(view.width() * ratio), 1) : QSize(1, qFloor(view.height() * ratio));
        EXPECT_EQ(drawn.size(), expected);
        if (!drawn.isEmpty()) {
            EXPECT_EQ(screen.pixel(drawn.center()), qRgb(0, 0, 255));
        }
    }
}

class ScreenScaledPreview : public ImageLoaderFixture {};

// The preview keeps a copy as large as its box in screen pixels and shows it unchanged, whatever the file.
TEST_F(ScreenScaledPreview, KeepsItsCopyAsLargeAsItsBoxInScreenPixelsAndShowsItOneToOne)
{
    WriteTable({".PNG=0", ".SVG=2"});
    image3_.resize(100, 60);
    const qreal ratio = image3_.devicePixelRatioF();
    const QSize box(qFloor(100 * ratio), qFloor(60 * ratio));
    TBGRABitmap large = Gradient(1000, 600);
    TUniversalDrawer::SaveToFile(large, Path("large.png").toStdString());
    const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='30' viewBox='0 0 5 3'>"
                                "<rect width='5' height='3' fill='blue'/><rect width='1' height='1' fill='red'/></svg>";
    testsupport::WriteFileBytes(Path("drawing.svg").toStdString(),
                                std::vector<uint8_t>(drawing.begin(), drawing.end()));
    for (const char *name : {"large.png", "drawing.svg"}) {
        SCOPED_TRACE(name);
        loader_->ShowFile(Path(name), ShowInPreview);
        const TBGRABitmap &copy = image3_.Picture();
        EXPECT_EQ(copy.Width(), box.width());
        EXPECT_EQ(copy.Height(), box.height());
        const QImage screen = ScreenPixels(image3_);
        ASSERT_EQ(screen.width(), box.width());
        ASSERT_EQ(screen.height(), box.height());
        const std::optional<QPoint> difference = FirstDifference(screen, QPoint(0, 0), copy);
        EXPECT_FALSE(difference) << "copy pixel " << difference->x() << "," << difference->y() << " differs";
    }
}

} // namespace
