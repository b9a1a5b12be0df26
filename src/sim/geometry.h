// Geometry helpers on 32-bit floats.
#pragma once

#include "table.h"

namespace qv::sim {

float distance(float x1, float y1, float x2, float y2);

// Direction angle of (dx, dy) in [0, 2pi], from +x towards +y, with the
// 0.00001 bias on both components (see contract.h).
float angleOf(float dx, float dy);

// Angle of P - C minus the angle of Q - C, normalised into [0, 2pi).
float angleBetween(float px, float py, float cx, float cy, float qx, float qy);

// Signed distance of a point from the infinite line through a segment.
float signedLineDistance(const JawSegment& s, float px, float py);

// Nearest point of a segment to a point.
Point nearestPointOnSegment(const JawSegment& s, float px, float py);

// Index of the jaw segment nearest to a point (lowest index on ties; 0 when
// nothing is nearer than 1000).
int nearestJawSegment(const TableGeometry& t, float px, float py);

}  // namespace qv::sim
