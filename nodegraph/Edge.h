#pragma once

#include "data/PlatformExport.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace nodeweft {

class Node;

// One connection of the host's graph: a source node's output signal feeding a sink node's input
// slot. The host creates and owns edges; nodes only keep pointers to the edges attached to them.
class PLATFORM_EXPORT Edge : public QObject
{
    Q_OBJECT
public:
    // The port texts carry their connection codes ("2" for the signal, "1" for the slot) and are
    // stored normalised, so they compare equal to the signatures a node reports.
    Edge(Node* source, const QString& sourceSignal, Node* sink, const QString& sinkSlot, QObject* parent = nullptr);
    ~Edge() override;

    // Null once the node has been destroyed: an edge may outlive the nodes it joined.
    Node* source() const;
    QString sourceSignal() const;
    Node* sink() const;
    QString sinkSlot() const;

private:
    QPointer<Node> m_source;
    QString m_sourceSignal;
    QPointer<Node> m_sink;
    QString m_sinkSlot;
};

} // namespace nodeweft
