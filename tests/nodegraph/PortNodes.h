#pragma once

#include "data/MathModel2D.h"
#include "data/Matrix.h"
#include "nodegraph/CommonNode.h"
#include "nodegraph/Edge.h"

// Small real nodes for the node framework's tests, wired with real edges as a host would.
// A test file that includes this header also includes "moc_PortNodes.cpp" once.

// One port of every kind the framework knows; inputSecond is declared with a reference so its
// reported signature shows the normalisation.
class PortNode : public CommonNode
{
    Q_OBJECT
public:
    using CommonNode::setTickSource;

signals:
    void output(Matrix m);
    void outputModel(MathModel2D m);

public slots:
    void input(Matrix) {}
    void inputSecond(const Matrix&) {}
    void inputModel(MathModel2D) {}
};

// A consumer with nothing but one input.
class InputOnlyNode : public CommonNode
{
    Q_OBJECT
public slots:
    void input(Matrix) {}
};

// What the host does once canConnect() agreed: both ends learn of the edge.
inline void attach(nodeweft::Edge& edge)
{
    edge.source()->addEdge(&edge);
    edge.sink()->addEdge(&edge);
}

inline void detach(nodeweft::Edge& edge)
{
    edge.source()->removeEdge(&edge);
    edge.sink()->removeEdge(&edge);
}
