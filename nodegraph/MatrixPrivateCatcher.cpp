/*
 * Stores each arriving Matrix before emitting triggered(), so handlers read the new value.
 */
#include "nodegraph/MatrixPrivateCatcher.h"

MatrixPrivateCatcher::MatrixPrivateCatcher() = default;

MatrixPrivateCatcher::~MatrixPrivateCatcher() = default;

void MatrixPrivateCatcher::catchMatrix(Matrix i)
{
    store(i);
    emit triggered();
}
