#pragma once

#include "data/PlatformExport.h"
#include "nodegraph/MathModel2DCatcher.h"
#include "nodegraph/MatrixCatcher.h"
#include "nodegraph/NodeDescription.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>

class DIContainer;
class QWidget;

namespace nodeweft {

class Edge;

// The base of every node in the host's graph. Ports are the node's own methods: those whose name
// begins with "input" are inputs, "output" outputs, named by their coded signatures
// ("1input(Matrix)", "2output(Matrix)") so they can be handed to string-based connect as they are.
// The node keeps its edges (not owned), guards the graph's shape in canConnect(), tracks a
// computation's progress and cancellation, and remembers the last typed values on its ports.
//
// Threads: edges, catchers and the protocol's start and stop belong to the GUI thread; a worker
// reports progress and polls processEvents(). The running and disabled flags are atomic so the
// worker sees a stop or a disable at its next check.
class PLATFORM_EXPORT Node : public QObject
{
    Q_OBJECT
public:
    Node();
    ~Node() override;

    // Coded signatures of the input slots / output signals, in meta-object order.
    QVector<QString> inputs() const;
    QVector<QString> outputs() const;
    bool emitValueChanges() const;

    // The order of the virtual operations below is part of the node's interface; add new ones
    // after processEvents() only.
    // True when an attached edge ends (as sink) or starts (as source) at `port`; blanks in the
    // text do not matter.
    virtual bool isConnected(QString port);
    // Refuses self-edges, edges into a slot that is not an input, and a second edge into an input.
    virtual bool canConnect(nodeweft::Edge* edge);
    virtual void addEdge(nodeweft::Edge* edge);
    virtual void removeEdge(nodeweft::Edge* edge);
    virtual QVector<NodeDescription> descriptions();
    virtual double progress() const;

    MatrixCatcher& matrixCatcher() { return m_matrixCatcher; }
    const MatrixCatcher& matrixCatcher() const { return m_matrixCatcher; }
    MathModel2DCatcher& mathModel2DCatcher() { return m_mathModel2DCatcher; }
    const MathModel2DCatcher& mathModel2DCatcher() const { return m_mathModel2DCatcher; }

signals:
    void configurationChanged();
    void valuesChanged(QString key, QVariant oldData, QVariant newData);
    void error(QString);
    void warning(QString);
    void info(QString);
    void progressChanged(double);
    void show(QWidget*);
    void notStarter();
    void refreshRequest(Node*);
    void dependencyInjectorChanged(DIContainer* dependencyInjector);

public slots:
    void disable(bool dis = true);
    void enable(bool en = true);
    void setEmitValueChanges(bool value);
    virtual bool process();
    virtual void valueChanged(QString key, QVariant value);
    // GUI thread, before the work starts: progress 0, running flag set.
    virtual void computationStarted();
    // 1.0 ends the computation; changes below 0.0001 are not reported.
    virtual void setComputationProgress(double p);
    virtual void stopComputation();
    // The cancellation checkpoint: true while the computation may go on.
    virtual bool processEvents(bool nothrow = false) = 0;

protected:
    bool isRunning() const { return m_running.load(); }
    bool isDisabled() const { return m_disabled.load(); }
    const QVector<Edge*>& edges() const { return m_edges; }

private:
    QVector<QString> portsByPrefix(const char* namePrefix, QChar code) const;

    QVector<Edge*> m_edges; // in attachment order; the host owns them
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_disabled{false};
    // Written by whichever thread reports progress while the GUI thread may read it.
    std::atomic<double> m_progress{1.0};
    bool m_ownSignalsConnected = false;
    bool m_emitValueChanges = true;
    MatrixCatcher m_matrixCatcher{this};
    MathModel2DCatcher m_mathModel2DCatcher{this};
};

} // namespace nodeweft
