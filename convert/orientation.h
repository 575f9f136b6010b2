// Which way a triangle of stored coordinates turns, decided exactly.
#pragma once

// +1 when a, b, c turn anticlockwise (x to the right, y up), -1 when they
// turn clockwise, 0 when they lie on one line (the cell has no area). Each
// point is x, y in single precision, finite.
int orientation(const float* a, const float* b, const float* c);
