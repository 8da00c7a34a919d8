#include "nodegraph/CatcherCore.h"

#include "nodegraph/Edge.h"
#include "nodegraph/MathModel2DCatcher.h"
#include "nodegraph/MatrixCatcher.h"
#include "nodegraph/Node.h"

#include <QMetaMethod>

#include <algorithm>

template <typename Catcher, typename T, typename Private>
CatcherCore<Catcher, T, Private>::CatcherCore(nodeweft::Node* node)
    : m_node(node)
{
}

template <typename Catcher, typename T, typename Private>
CatcherCore<Catcher, T, Private>::~CatcherCore()
{
    // A live private catcher's cache update refers to this object, so it cannot outlive it.
    qDeleteAll(m_privateCatchers);
    for (const QPointer<Private>& retired : qAsConst(m_retired))
        delete retired.data();
}

template <typename Catcher, typename T, typename Private>
void CatcherCore<Catcher, T, Private>::addEdge(nodeweft::Edge* edge)
{
    if (!edge || edge->sink() != m_node)
        return;
    const QString sourceSignal = edge->sourceSignal();
    if (!sourceSignal.contains(QLatin1String(Catcher::typeText)))
        return;
    nodeweft::Node* source = edge->source();

    // Attaching the same edge again starts it afresh instead of leaving a second catcher
    // connected to the source.
    if (Private* previous = m_privateCatchers.take(edge))
        retire(previous, source);

    auto* privateCatcher = new Private();
    privateCatcher->setSinkSlot(edge->sinkSlot());
    m_privateCatchers.insert(edge, privateCatcher);
    if (source) {
        // Automatic: a source emitting on a worker thread reaches the catcher through a queued
        // call, so the cache below is only ever written on the GUI thread.
        QObject::connect(source, sourceSignal.toLatin1().constData(), privateCatcher, Catcher::catchSlot,
                         Qt::AutoConnection);
    }
    QObject::connect(
        privateCatcher, &Private::triggered, privateCatcher,
        [this, privateCatcher] { m_values[privateCatcher->sinkSlot()] = privateCatcher->value(); },
        Qt::DirectConnection);

    // Seed the input with what the source last emitted; the look-up leaves a null entry at the
    // source when it has emitted nothing yet.
    T seed;
    if (source)
        seed = Catcher::of(*source).m_values[sourceSignal];
    m_values[edge->sinkSlot()] = seed;
}

template <typename Catcher, typename T, typename Private>
void CatcherCore<Catcher, T, Private>::removeEdge(nodeweft::Edge* edge)
{
    if (!edge || edge->sink() != m_node)
        return;
    // Every family resets the input, whatever type the edge carried.
    m_values[edge->sinkSlot()] = T();
    if (Private* privateCatcher = m_privateCatchers.take(edge))
        retire(privateCatcher, edge->source());
}

template <typename Catcher, typename T, typename Private>
void CatcherCore<Catcher, T, Private>::connectOwnSignals(nodeweft::Node* node)
{
    const QMetaObject* meta = node->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        const QByteArray signature = method.methodSignature();
        if (!signature.contains(Catcher::typeText))
            continue;
        QObject::connect(node, QByteArray('2' + signature).constData(), static_cast<Catcher*>(this), Catcher::catchSlot,
                         Qt::AutoConnection);
    }
}

template <typename Catcher, typename T, typename Private>
void CatcherCore<Catcher, T, Private>::recordOwn(const QObject* sender, int signalIndex, const T& value)
{
    if (!sender || signalIndex < 0)
        return;
    const QByteArray signature = sender->metaObject()->method(signalIndex).methodSignature();
    m_values[QLatin1Char('2') + QString::fromLatin1(signature)] = value;
}

template <typename Catcher, typename T, typename Private>
void CatcherCore<Catcher, T, Private>::retire(Private* privateCatcher, nodeweft::Node* source)
{
    // Cut it off now, so a value still in flight from the source cannot overwrite the reset
    // input, and nothing reaches this catcher once it is gone.
    QObject::disconnect(privateCatcher, &Private::triggered, nullptr, nullptr);
    if (source)
        QObject::disconnect(source, nullptr, privateCatcher, nullptr);
    privateCatcher->deleteLater();

    m_retired.erase(
        std::remove_if(m_retired.begin(), m_retired.end(), [](const QPointer<Private>& p) { return p.isNull(); }),
        m_retired.end());
    m_retired.append(privateCatcher);
}

template class CatcherCore<MatrixCatcher, Matrix, MatrixPrivateCatcher>;
template class CatcherCore<MathModel2DCatcher, MathModel2D, MathModel2DPrivateCatcher>;
