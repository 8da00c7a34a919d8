/*
 * Stores each arriving MathModel2D before emitting triggered(), so whoever handles the signal
 * reads the new value.
 */
#include "nodegraph/MathModel2DPrivateCatcher.h"

MathModel2DPrivateCatcher::MathModel2DPrivateCatcher() = default;

MathModel2DPrivateCatcher::~MathModel2DPrivateCatcher() = default;

void MathModel2DPrivateCatcher::catchMathModel2D(MathModel2D i)
{
    store(i);
    emit triggered();
}
