/*
 * Builds a rounded-rectangle mask as the union of two crossing bands and four corner ellipses.
 */
#include "skin/roundedRegion.h"

QRegion roundedRegion(const QRect &rect, int radius)
{
    // Corners taken inclusively: right() and bottom() are the last pixel column and row.
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right();
    const int bottom = rect.bottom();
    const int inset = radius - 3;

    QRegion region;
    region += QRect(QPoint(left + inset, top), QPoint(right - inset, bottom));
    region += QRect(QPoint(left, top + inset), QPoint(right, bottom - inset));

    // Each corner ellipse has a diameter of 2*radius. For radius 10 that is a 20x20 circle whose
    // quarter fills the corner, while the bands, inset by 7, reach 3 pixels further.
    QRect corner(0, 0, 2 * radius, 2 * radius);
    corner.moveTopLeft(QPoint(left, top));
    region += QRegion(corner, QRegion::Ellipse);
    corner.moveTopRight(QPoint(right, top));
    region += QRegion(corner, QRegion::Ellipse);
    corner.moveBottomLeft(QPoint(left, bottom));
    region += QRegion(corner, QRegion::Ellipse);
    corner.moveBottomRight(QPoint(right, bottom));
    region += QRegion(corner, QRegion::Ellipse);
    return region;
}
