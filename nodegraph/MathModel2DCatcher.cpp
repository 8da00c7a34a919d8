/*
 * Binds the MathModel2D family to CatcherCore: the node is the Qt parent, and of() reaches the
 * node's member.
 */
#include "nodegraph/MathModel2DCatcher.h"

#include "nodegraph/Node.h"

MathModel2DCatcher::MathModel2DCatcher(nodeweft::Node* node)
    : QObject(node)
    , CatcherCore(node)
{
}

MathModel2DCatcher::~MathModel2DCatcher() = default;

MathModel2DCatcher& MathModel2DCatcher::of(nodeweft::Node& node)
{
    return node.mathModel2DCatcher();
}

void MathModel2DCatcher::catchMathModel2D(MathModel2D i)
{
    // Sender and signal index are read here, during the signal's delivery.
    recordOwn(sender(), senderSignalIndex(), i);
}
