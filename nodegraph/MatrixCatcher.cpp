/*
 * Binds the Matrix family to CatcherCore: the node is the Qt parent, and of() reaches the node's
 * member.
 */
#include "nodegraph/MatrixCatcher.h"

#include "nodegraph/Node.h"

MatrixCatcher::MatrixCatcher(nodeweft::Node* node)
    : QObject(node)
    , CatcherCore(node)
{
}

MatrixCatcher::~MatrixCatcher() = default;

MatrixCatcher& MatrixCatcher::of(nodeweft::Node& node)
{
    return node.matrixCatcher();
}

void MatrixCatcher::catchMatrix(Matrix i)
{
    // Sender and signal index are read during the signal's delivery.
    recordOwn(sender(), senderSignalIndex(), i);
}
