#include "nodegraph/Node.h"

#include "data/MetaTypes.h"
#include "nodegraph/Edge.h"

#include <QMetaMethod>
#include <QWidget>

#include <cmath>

namespace nodeweft {

Node::Node()
{
    registerDataMetaTypes();
    // show() and refreshRequest() may be emitted from a computation's thread.
    qRegisterMetaType<QWidget*>("QWidget*");
    qRegisterMetaType<Node*>("nodeweft::Node*");
    // refreshRequest(Node*) is declared inside the namespace, so its signature names the type
    // without it; the queued call looks the type up by that text.
    qRegisterMetaType<Node*>("Node*");
}

Node::~Node() = default;

QVector<QString> Node::portsByPrefix(const char* namePrefix, QChar code) const
{
    QVector<QString> ports;
    const QMetaObject* meta = metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QByteArray signature = meta->method(i).methodSignature();
        if (signature.startsWith(namePrefix))
            ports.append(code + QString::fromLatin1(QMetaObject::normalizedSignature(signature.constData())));
    }
    return ports;
}

QVector<QString> Node::inputs() const
{
    return portsByPrefix("input", QLatin1Char('1'));
}

QVector<QString> Node::outputs() const
{
    return portsByPrefix("output", QLatin1Char('2'));
}

bool Node::emitValueChanges() const
{
    return m_emitValueChanges;
}

bool Node::isConnected(QString port)
{
    const QString normalised = QString::fromLatin1(QMetaObject::normalizedSignature(port.toLatin1().constData()));
    for (const Edge* edge : qAsConst(m_edges)) {
        if ((edge->sink() == this && edge->sinkSlot() == normalised)
            || (edge->source() == this && edge->sourceSignal() == normalised))
            return true;
    }
    return false;
}

bool Node::canConnect(Edge* edge)
{
    if (!edge || edge->source() == edge->sink())
        return false;
    if (edge->sink() != this)
        return true;
    const QString sinkSlot = edge->sinkSlot();
    bool declared = false;
    for (const NodeDescription& description : descriptions())
        declared = declared || description.inputs.contains(sinkSlot);
    if (!declared)
        return false;
    return !isConnected(sinkSlot);
}

void Node::addEdge(Edge* edge)
{
    if (!m_edges.contains(edge))
        m_edges.append(edge);
    m_matrixCatcher.addEdge(edge);
    m_mathModel2DCatcher.addEdge(edge);
}

void Node::removeEdge(Edge* edge)
{
    m_edges.removeOne(edge);
    m_matrixCatcher.removeEdge(edge);
    m_mathModel2DCatcher.removeEdge(edge);
}

QVector<NodeDescription> Node::descriptions()
{
    NodeDescription description;
    description.inputs = inputs();
    description.outputs = outputs();
    return {description};
}

double Node::progress() const
{
    return m_progress.load();
}

void Node::disable(bool dis)
{
    m_disabled.exchange(dis);
}

void Node::enable(bool en)
{
    m_disabled.exchange(!en);
}

void Node::setEmitValueChanges(bool value)
{
    m_emitValueChanges = value;
}

bool Node::process()
{
    return false;
}

void Node::valueChanged(QString, QVariant) {}

void Node::computationStarted()
{
    if (!m_ownSignalsConnected) {
        m_ownSignalsConnected = true;
        m_matrixCatcher.connectOwnSignals(this);
        m_mathModel2DCatcher.connectOwnSignals(this);
    }
    m_progress.store(0.0);
    emit progressChanged(0.0);
    m_running.exchange(true);
}

void Node::setComputationProgress(double p)
{
    if (p == 1.0)
        m_running.exchange(false);
    // A NaN report would reach progress bars as an undefined integer conversion; it carries no
    // progress, so it is dropped like a change below the dead band. The final 1.0 always lands
    // (unless progress is already there): dropped after a report just below it, a finished run
    // would read as 99 % for good.
    const double last = m_progress.load();
    if (std::isnan(p) || (std::fabs(p - last) < 0.0001 && !(p == 1.0 && last != 1.0)))
        return;
    m_progress.store(p);
    emit progressChanged(p);
}

void Node::stopComputation()
{
    m_running.exchange(false);
}

} // namespace nodeweft
