/*
 * Stores an edge's two endpoints, holding the nodes by guarded pointer and the port texts in Qt's
 * normalised signature form.
 */
#include "nodegraph/Edge.h"

#include "nodegraph/Node.h"

namespace nodeweft {

namespace {
QString normalisedPort(const QString& port)
{
    // Round trip through Latin-1: "2output( Matrix )" is stored as "2output(Matrix)", as a node
    // reports it.
    return QString::fromLatin1(QMetaObject::normalizedSignature(port.toLatin1().constData()));
}
} // namespace

Edge::Edge(Node* source, const QString& sourceSignal, Node* sink, const QString& sinkSlot, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_sourceSignal(normalisedPort(sourceSignal))
    , m_sink(sink)
    , m_sinkSlot(normalisedPort(sinkSlot))
{
}

Edge::~Edge() = default;

Node* Edge::source() const
{
    return m_source.data();
}

QString Edge::sourceSignal() const
{
    return m_sourceSignal;
}

Node* Edge::sink() const
{
    return m_sink.data();
}

QString Edge::sinkSlot() const
{
    return m_sinkSlot;
}

} // namespace nodeweft
