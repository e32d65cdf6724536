#pragma once

#include <QRect>
#include <QRegion>

// The rounded outline that every skinned window sets as its mask. The straight bands are inset
// by radius - 3 only, so the edges reach 3 pixels into each corner past the quarter circles.
QRegion roundedRegion(const QRect &rect, int radius);
