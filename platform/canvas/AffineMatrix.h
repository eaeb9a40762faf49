#pragma once

#include <QTransform>

// A point of the drawing platform, in single precision like every SVG coordinate.
struct TPointF {
    float x = 0, y = 0;
    bool operator==(const TPointF &) const = default;
};

// A 2 x 3 affine matrix in single precision: x' = m11 x + m12 y + m13, y' = m21 x + m22 y + m23.
struct TAffineMatrix {
    float m11 = 1, m12 = 0, m13 = 0;
    float m21 = 0, m22 = 1, m23 = 0;
    bool operator==(const TAffineMatrix &) const = default;
};

TAffineMatrix AffineMatrixIdentity();
TAffineMatrix AffineMatrixTranslation(float dx, float dy);
TAffineMatrix AffineMatrixScale(float sx, float sy);
// Angles in radians; with y pointing down a positive angle turns clockwise on screen.
TAffineMatrix AffineMatrixRotation(float angle);
TAffineMatrix AffineMatrixSkewX(float angle);
TAffineMatrix AffineMatrixSkewY(float angle);

// a x b: the mapping that applies b first, then a (a step multiplied onto a result as "result x step").
TAffineMatrix operator*(const TAffineMatrix &a, const TAffineMatrix &b);
TPointF operator*(const TAffineMatrix &m, TPointF p);

float AffineMatrixDeterminant(const TAffineMatrix &m);
// False for singular matrices and for matrices whose inverse would not be finite.
bool IsAffineMatrixInversible(const TAffineMatrix &m);
// The inverse of an invertible matrix; the identity for one that cannot be inverted.
TAffineMatrix AffineMatrixInverse(const TAffineMatrix &m);
bool IsAffineMatrixIdentity(const TAffineMatrix &m);
bool IsAffineMatrixFinite(const TAffineMatrix &m);

// Qt multiplies row vectors, so its matrix is our transpose and our a x b is b * a in Qt.
QTransform AffineMatrixToQTransform(const TAffineMatrix &m);
