#pragma once

#include "data/Matrix.h"
#include "host/session/SettingsFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <memory>

class DIContainer;
class QEvent;
class QWidget;

namespace nodeweft {
class AbstractNodeFactory;
class Node;
} // namespace nodeweft

// One node made by the plug-in's factory and driven through the host contract, for the window
// and for the render job alike: it hands over the host's service container, starts the node
// before each dataset, restores and reads property records, and turns the node's signals into
// "map ready" and "failed". The node is reached through its meta-object (string connections,
// invokeMethod), as the node's ports are: the host knows the node type only by name.
//
// Every way a computation ends reaches whoever waits for it: mapReady() (finished), failed()
// (an error), refused() (the node asks for confirmation: at once in map() and remap(), or when
// the form's own changes make it ask), stopped() (stop()). A run that a newer one superseded
// ends with the newer run's end: its completion, arriving late, is not taken for a map.
class NodeSession : public QObject
{
    Q_OBJECT
public:
    // Makes the node and emits its dependencyInjectorChanged(container). The container is not
    // owned and must outlive the session.
    NodeSession(nodeweft::AbstractNodeFactory* factory, const QString& nodeType, DIContainer* container,
                QObject* parent = nullptr);
    // Stops the node's computation and deletes the node and its window.
    ~NodeSession() override;

    QString nodeType() const { return m_nodeType; }
    nodeweft::Node* node() const { return m_node.get(); }
    // The widget the node asked to show; null until it did.
    QWidget* widget() const { return m_widget; }
    Matrix dataset() const { return m_dataset; }
    bool isMapping() const { return m_mapping; }

    // The node's property records ("name", "value", ...), in its order.
    QVector<QVariantMap> properties() const;
    QVariant value(const QString& name) const;
    // One valueChanged per entry, in order.
    void restore(const SettingsFile::Values& values);
    void setValue(const QString& key, const QVariant& value);

    // Starts the node and gives it `dataset` through input(Matrix); the same dataset again is
    // mapped again with the current settings.
    void map(const Matrix& dataset);
    void remap();
    void stop();

    // The node refused to compute without the user's confirmation (its warning is shown).
    bool awaitingConfirmation() const;
    QString confirmationText() const;
    // Why the node asks, in a user's words (empty when it does not).
    QString confirmationReason() const;
    // Presses the node's confirmation button.
    void confirm();

signals:
    void mapReady();
    void failed(const QString& message);
    void refused(const QString& reason);
    void stopped();
    void warning(const QString& message);
    void info(const QString& message);
    void progressChanged(double progress);
    void widgetShown(QWidget* widget);
    void configurationChanged();

private slots:
    void onShow(QWidget* widget);
    void onError(const QString& message);
    void onProgress(double progress);
    void onFillingCompleted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T>
    T* formChild(const char* objectName) const;
    void reportRefusal();

    QString m_nodeType;
    std::unique_ptr<nodeweft::Node> m_node;
    QPointer<QWidget> m_widget;
    Matrix m_dataset;
    bool m_mapping = false;
    bool m_inRemap = false;            // remap() reports a refusal itself
    bool m_leaveOutUnreadable = false; // the host's MappingOptions, as the node got them
    quint64 m_reportedRuns = 0;        // the node's completions taken for a map so far
};
