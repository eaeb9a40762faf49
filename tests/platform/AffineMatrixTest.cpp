// Affine matrices of the drawing platform: products in "result x step" order, inverses, mapping.
#include "AffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Float pi, matching the float angles the matrix functions take.
constexpr float Pi = std::numbers::pi_v<float>;

// Each coordinate is compared within 1e-4, since float rotations such as cos(pi/2) do not give
// exact zeros.
void ExpectNear(TPointF actual, TPointF expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// A label, a matrix, a start point and where the matrix should map it.
struct MappingCase {
    const char *name;
    TAffineMatrix matrix;
    TPointF point, expected;
};

// Google Test uses PrintTo to show a parameter in failure messages; printing only the label keeps
// those messages short.
void PrintTo(const MappingCase &c, std::ostream *os)
{
    *os << c.name;
}

class MatrixMapping : public ::testing::TestWithParam<MappingCase> {};

} // namespace

// Every case must be invertible, so each scale used has no zero factor.
TEST_P(MatrixMapping, MapsThePoint)
{
    const MappingCase c = GetParam();
    ExpectNear(c.matrix * c.point, c.expected);
    // Mapping back through the inverse returns to the start.
    ASSERT_TRUE(IsAffineMatrixInversible(c.matrix));
    ExpectNear(AffineMatrixInverse(c.matrix) * c.expected, c.point);
}

// The generator uses each label as the test name, so labels must be unique and contain only
// letters, digits and underscores. Worked cases: scaling (1,1) gives (2,2), plus (10,20) gives
// (12,22). Translating first gives (11,21), then doubling gives (22,42). Rotating (1,0) gives
// (0,1), plus (10,20) gives (10,21).
INSTANTIATE_TEST_SUITE_P(
    Steps, MatrixMapping,
    ::testing::Values(
        MappingCase{"identity", AffineMatrixIdentity(), {3, 4}, {3, 4}},
        MappingCase{"translation", AffineMatrixTranslation(10, -2), {3, 4}, {13, 2}},
        MappingCase{"scale", AffineMatrixScale(2, -3), {3, 4}, {6, -12}},
        // Rows (cos, -sin) and (sin, cos): the x axis turns towards y, clockwise on screen.
        MappingCase{"rotation_quarter", AffineMatrixRotation(Pi / 2), {1, 0}, {0, 1}},
        MappingCase{"skew_x_45", AffineMatrixSkewX(Pi / 4), {0, 2}, {2, 2}},
        MappingCase{"skew_y_45", AffineMatrixSkewY(Pi / 4), {2, 0}, {2, 2}},
        // The step on the right applies first: scale, then translate.
        MappingCase{"translate_x_scale", AffineMatrixTranslation(10, 20) * AffineMatrixScale(2, 2), {1, 1}, {12, 22}},
        MappingCase{"scale_x_translate", AffineMatrixScale(2, 2) * AffineMatrixTranslation(10, 20), {1, 1}, {22, 42}},
        // translate(10,20) rotate(90) gives rows (0, -1, 10) and (1, 0, 20).
        MappingCase{
            "translate_x_rotate", AffineMatrixTranslation(10, 20) * AffineMatrixRotation(Pi / 2), {1, 0}, {10, 21}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AffineMatrix, ProductRowsAsWritten)
{
    // Rotation applies first, so the linear part is the rotation's and the translation column
    // stays (10,20).
    const TAffineMatrix m = AffineMatrixTranslation(10, 20) * AffineMatrixRotation(Pi / 2);
    EXPECT_NEAR(m.m11, 0, 1e-6);
    EXPECT_NEAR(m.m12, -1, 1e-6);
    EXPECT_NEAR(m.m13, 10, 1e-6);
    EXPECT_NEAR(m.m21, 1, 1e-6);
    EXPECT_NEAR(m.m22, 0, 1e-6);
    EXPECT_NEAR(m.m23, 20, 1e-6);
    EXPECT_FALSE(IsAffineMatrixIdentity(m));
    // Unit scale times zero translation must count as the identity.
    EXPECT_TRUE(IsAffineMatrixIdentity(AffineMatrixScale(1, 1) * AffineMatrixTranslation(0, 0)));
}

TEST(AffineMatrix, SingularAndNonFiniteMatricesHaveNoInverse)
{
    // The cases are a zero scale on either axis, and linear parts (1,2) and (2,4) with determinant
    // 1*4 - 2*2 = 0. Then come 1e30 * 1e30, which overflows float, a NaN entry, and an infinite
    // translation, which leaves the determinant finite.
    const TAffineMatrix cases[] = {
        AffineMatrixScale(0, 1),
        AffineMatrixScale(1, 0),
        {1, 2, 5, 2, 4, 7}, // rows are multiples of each other
        AffineMatrixScale(1e30f, 1e30f) * AffineMatrixScale(1e30f, 1e30f),
        {NAN, 0, 0, 0, 1, 0},
        {1, 0, INFINITY, 0, 1, 0},
    };
    for (const TAffineMatrix &m : cases) {
        EXPECT_FALSE(IsAffineMatrixInversible(m)) << m.m11 << " " << m.m12 << " " << m.m21 << " " << m.m22;
        // With no inverse, AffineMatrixInverse gives the identity instead of non-finite values.
        EXPECT_TRUE(IsAffineMatrixIdentity(AffineMatrixInverse(m)));
    }
}

TEST(AffineMatrix, QtTransformMapsTheSame)
{
    // A rotation that is not axis-aligned, taken after a translation, so both the linear part and
    // the offset reach the comparison.
    const TAffineMatrix m = AffineMatrixRotation(0.7f) * AffineMatrixTranslation(5, -3);
    const QTransform q = AffineMatrixToQTransform(m);
    const QPointF viaQt = q.map(QPointF(2, 9));
    const TPointF ours = m * TPointF{2, 9};
    EXPECT_NEAR(viaQt.x(), ours.x, 1e-4);
    EXPECT_NEAR(viaQt.y(), ours.y, 1e-4);
    // Our a x b is b * a in Qt.
    const TAffineMatrix a = AffineMatrixScale(2, 3), b = AffineMatrixRotation(0.3f);
    // Qt maps points as row vectors, so in its products the left factor is applied first.
    const QPointF composed = (AffineMatrixToQTransform(b) * AffineMatrixToQTransform(a)).map(QPointF(2, 9));
    const TPointF product = (a * b) * TPointF{2, 9};
    EXPECT_NEAR(composed.x(), product.x, 1e-4);
    EXPECT_NEAR(composed.y(), product.y, 1e-4);
}
