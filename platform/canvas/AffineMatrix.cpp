/*
 * Builds, composes, applies and inverts the header's single-precision affine matrices. Composition
 * and point mapping follow the header's row formulas term by term. Inversion runs in double
 * through one helper that both the invertibility test and the inverse call, so the two give the
 * same answer for every matrix. Conversion to Qt reorders the terms for QTransform's row-vector
 * layout.
 */
#include "AffineMatrix.h"

#include <cmath>

TAffineMatrix AffineMatrixIdentity()
{
    return {};
}

TAffineMatrix AffineMatrixTranslation(float dx, float dy)
{
    return {1, 0, dx, 0, 1, dy};
}

TAffineMatrix AffineMatrixScale(float sx, float sy)
{
    return {sx, 0, 0, 0, sy, 0};
}

TAffineMatrix AffineMatrixRotation(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // With y down, an angle of pi/2 sends (1, 0) to (0, 1), straight down the screen.
    return {c, -s, 0, s, c, 0};
}

TAffineMatrix AffineMatrixSkewX(float angle)
{
    return {1, std::tan(angle), 0, 0, 1, 0};
}

TAffineMatrix AffineMatrixSkewY(float angle)
{
    return {1, 0, 0, std::tan(angle), 1, 0};
}

TAffineMatrix operator*(const TAffineMatrix &a, const TAffineMatrix &b)
{
    return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22, a.m11 * b.m13 + a.m12 * b.m23 + a.m13,
            a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22, a.m21 * b.m13 + a.m22 * b.m23 + a.m23};
}

TPointF operator*(const TAffineMatrix &m, TPointF p)
{
    return {m.m11 * p.x + m.m12 * p.y + m.m13, m.m21 * p.x + m.m22 * p.y + m.m23};
}

float AffineMatrixDeterminant(const TAffineMatrix &m)
{
    return m.m11 * m.m22 - m.m12 * m.m21;
}

namespace {

// Computed in double so that matrices near the limits of single precision still invert.
bool InverseOf(const TAffineMatrix &m, TAffineMatrix &inverse)
{
    const double det = static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21;
    if (det == 0 || !std::isfinite(det))
        return false;
    // The 2x2 part is the adjugate over the determinant; the new translation is the old one mapped
    // through that inverse and negated.
    const double i11 = m.m22 / det, i12 = -m.m12 / det, i21 = -m.m21 / det, i22 = m.m11 / det;
    const double i13 = -(i11 * m.m13 + i12 * m.m23), i23 = -(i21 * m.m13 + i22 * m.m23);
    inverse = {static_cast<float>(i11), static_cast<float>(i12), static_cast<float>(i13),
               static_cast<float>(i21), static_cast<float>(i22), static_cast<float>(i23)};
    // Float entries can overflow where the double ones are finite: a determinant of 1e-40 with m22
    // = 1 gives an entry near 1e40, beyond float's range.
    return IsAffineMatrixFinite(inverse);
}

} // namespace

bool IsAffineMatrixInversible(const TAffineMatrix &m)
{
    TAffineMatrix inverse;
    return IsAffineMatrixFinite(m) && InverseOf(m, inverse);
}

TAffineMatrix AffineMatrixInverse(const TAffineMatrix &m)
{
    TAffineMatrix inverse;
    if (!IsAffineMatrixFinite(m) || !InverseOf(m, inverse))
        return AffineMatrixIdentity();
    return inverse;
}

bool IsAffineMatrixIdentity(const TAffineMatrix &m)
{
    return m == AffineMatrixIdentity();
}

bool IsAffineMatrixFinite(const TAffineMatrix &m)
{
    return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m13) && std::isfinite(m.m21) &&
           std::isfinite(m.m22) && std::isfinite(m.m23);
}

QTransform AffineMatrixToQTransform(const TAffineMatrix &m)
{
    // QTransform's second argument is the y gained per unit of x, which is our m21.
    return QTransform(m.m11, m.m21, m.m12, m.m22, m.m13, m.m23);
}
