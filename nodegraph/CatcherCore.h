#pragma once

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>

class QObject;

namespace nodeweft {
class Edge;
class Node;
} // namespace nodeweft

// The logic of a typed catcher, written once for every value type that travels between nodes.
// Catcher is the QObject class built on it (it supplies the type text, the catch slot and the
// way to reach a node's catcher of the same family), T the value type, Private the class of
// the per-edge private catcher. Used on the GUI thread only; nothing here is locked.
//
// Ownership: the private catchers are not Qt children. A live one belongs to its map entry; one
// whose edge was removed is cut off from the cache at once and deleted later, and any still
// pending when the catcher dies are deleted with it.
template <typename Catcher, typename T, typename Private>
class CatcherCore
{
public:
    CatcherCore(const CatcherCore&) = delete;
    CatcherCore& operator=(const CatcherCore&) = delete;

    // Called by the owning node for every edge it attaches or detaches, at either end.
    void addEdge(nodeweft::Edge* edge);
    void removeEdge(nodeweft::Edge* edge);
    // Records the node's own signals carrying T from now on; the node calls it once.
    void connectOwnSignals(nodeweft::Node* node);

    // Last value on a port, by its coded signature ("1input(Matrix)", "2output(Matrix)"); a null
    // value when the port never saw one.
    T value(const QString& port) const { return m_values.value(port); }
    bool contains(const QString& port) const { return m_values.contains(port); }
    QMap<QString, T> values() const { return m_values; }

    // The private catcher serving an attached edge, null when there is none.
    Private* privateCatcher(const nodeweft::Edge* edge) const { return m_privateCatchers.value(edge); }
    int privateCatcherCount() const { return m_privateCatchers.size(); }

protected:
    explicit CatcherCore(nodeweft::Node* node);
    ~CatcherCore();

    // The catch slot's body: `signalIndex` is the sender's signal that delivered `value`.
    void recordOwn(const QObject* sender, int signalIndex, const T& value);

private:
    // Stops a private catcher from touching the cache and schedules its deletion.
    void retire(Private* privateCatcher, nodeweft::Node* source);

    nodeweft::Node* m_node; // the owning node, which outlives this catcher
    QMap<QString, T> m_values;
    // Keyed by the edge rather than by its source signal: two sources emitting signals of the
    // same name into two inputs of this node each keep their own private catcher.
    QHash<const nodeweft::Edge*, Private*> m_privateCatchers;
    QVector<QPointer<Private>> m_retired; // awaiting deferred deletion
};
