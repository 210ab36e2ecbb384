#pragma once
// The system's rounded multiply-divide. Pure function: any thread.

namespace platform::canvas {

// a × b / c computed in 64 bits and rounded to the nearest integer, halves away from zero.
// Returns -1 when c is 0 or the result does not fit in an int.
int MulDiv(int a, int b, int c);

} // namespace platform::canvas
