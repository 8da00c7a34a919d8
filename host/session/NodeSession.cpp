#include "host/session/NodeSession.h"

#include "data/MappingCheck.h"
#include "data/MappingOptions.h"
#include "nodegraph/Node.h"
#include "plugin/AbstractNodeFactory.h"
#include "plugin/DIContainer.h"
#include "plugin/static_string.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

NodeSession::NodeSession(nodeweft::AbstractNodeFactory* factory, const QString& nodeType, DIContainer* container,
                         QObject* parent)
    : QObject(parent)
    , m_nodeType(nodeType)
    , m_node(factory->create())
{
    nodeweft::Node* node = m_node.get();
    // String connections, as for the node's ports: the host knows the node type only by name, and
    // fillingCompleted() exists only on nodes that make maps. Signals from the node's pool
    // threads arrive queued.
    connect(node, SIGNAL(show(QWidget*)), this, SLOT(onShow(QWidget*)));
    connect(node, SIGNAL(error(QString)), this, SLOT(onError(QString)));
    connect(node, SIGNAL(warning(QString)), this, SIGNAL(warning(QString)));
    connect(node, SIGNAL(info(QString)), this, SIGNAL(info(QString)));
    connect(node, SIGNAL(progressChanged(double)), this, SLOT(onProgress(double)));
    connect(node, SIGNAL(configurationChanged()), this, SIGNAL(configurationChanged()));
    // The node finishes a map on the GUI thread in its own queued handler of fillingCompleted();
    // this queued connection is made after the node's, so it runs after that handler.
    if (node->metaObject()->indexOfSignal("fillingCompleted()") >= 0)
        connect(node, SIGNAL(fillingCompleted()), this, SLOT(onFillingCompleted()), Qt::QueuedConnection);

    QMetaObject::invokeMethod(node, "dependencyInjectorChanged", Qt::DirectConnection, Q_ARG(DIContainer*, container));
    try {
        if (const auto* options = static_cast<const MappingOptions*>(
                container->entry(type_name<MappingOptions>(), false).object))
            m_leaveOutUnreadable = options->leaveOutUnreadable;
    } catch (const std::exception&) {
        // No options registered: the node's defaults.
    }
}

NodeSession::~NodeSession()
{
    if (m_node) {
        m_node->stopComputation();
        disconnect(m_node.get(), nullptr, this, nullptr);
        m_node.reset();
    }
    // The node owns its window; a node that leaves it behind still must not leak it.
    delete m_widget.data();
}

QVector<QVariantMap> NodeSession::properties() const
{
    const QVector<NodeDescription> descriptions = m_node->descriptions();
    return descriptions.isEmpty() ? QVector<QVariantMap>() : descriptions.first().properties;
}

QVariant NodeSession::value(const QString& name) const
{
    for (const QVariantMap& record : properties()) {
        if (record.value(QStringLiteral("name")).toString() == name)
            return record.value(QStringLiteral("value"));
    }
    return QVariant();
}

void NodeSession::restore(const SettingsFile::Values& values)
{
    for (const auto& entry : values)
        setValue(entry.first, entry.second);
}

void NodeSession::setValue(const QString& key, const QVariant& value)
{
    m_node->valueChanged(key, value);
}

void NodeSession::map(const Matrix& dataset)
{
    m_dataset = dataset;
    remap();
}

void NodeSession::remap()
{
    if (m_dataset.isNull())
        return;
    m_mapping = true;
    // The node replaces a column the dataset lacks by its first one without a word: say so.
    static const char* const columns[][2] = {{"xAxis", "X values"}, {"yAxis", "Y values"}, {"zAxis", "colours"}};
    QStringList asked;
    for (const auto& column : columns)
        asked.append(value(QLatin1String(column[0])).toString());
    m_node->computationStarted();
    m_inRemap = true;
    QMetaObject::invokeMethod(m_node.get(), "input", Qt::DirectConnection, Q_ARG(Matrix, m_dataset));
    m_inRemap = false;
    // The node decides before it starts anything: a refusal is known now.
    if (awaitingConfirmation())
        reportRefusal();
    QStringList replaced;
    for (int i = 0; i < asked.size(); ++i) {
        const QString used = value(QLatin1String(columns[i][0])).toString();
        if (!asked.at(i).isEmpty() && used != asked.at(i)) {
            replaced.append(QStringLiteral("the dataset has no column '%1': the %2 come from '%3' instead")
                                .arg(asked.at(i), QLatin1String(columns[i][1]), used));
        }
    }
    if (!replaced.isEmpty()) {
        replaced.first()[0] = replaced.first().at(0).toUpper();
        emit warning(replaced.join(QStringLiteral("; ")));
    }
}

void NodeSession::stop()
{
    m_mapping = false;
    m_node->stopComputation();
    emit stopped();
}

void NodeSession::reportRefusal()
{
    m_mapping = false;
    emit refused(confirmationReason());
}

QString NodeSession::confirmationReason() const
{
    if (m_dataset.isNull() || !awaitingConfirmation())
        return QString();
    return MappingCheck::of(m_dataset, value(QStringLiteral("xAxis")).toString(),
                            value(QStringLiteral("yAxis")).toString(), m_leaveOutUnreadable)
        .reason();
}

bool NodeSession::eventFilter(QObject* watched, QEvent* event)
{
    // The confirmation button appears when the node asks; changes made in the node's own form
    // (another column) make it ask without passing through remap().
    if (event->type() == QEvent::ShowToParent && !m_inRemap && watched == formChild<QAbstractButton>("button_compute"))
        reportRefusal();
    return QObject::eventFilter(watched, event);
}

template <typename T>
T* NodeSession::formChild(const char* objectName) const
{
    return m_widget ? m_widget->findChild<T*>(QLatin1String(objectName)) : nullptr;
}

bool NodeSession::awaitingConfirmation() const
{
    const QAbstractButton* button = formChild<QAbstractButton>("button_compute");
    return button && !button->isHidden();
}

QString NodeSession::confirmationText() const
{
    const QLabel* label = formChild<QLabel>("label_warning");
    return label ? label->text() : QString();
}

void NodeSession::confirm()
{
    if (QAbstractButton* button = formChild<QAbstractButton>("button_compute")) {
        m_mapping = true;
        button->click();
    }
}

void NodeSession::onShow(QWidget* widget)
{
    if (m_widget == widget)
        return;
    m_widget = widget;
    if (QAbstractButton* button = formChild<QAbstractButton>("button_compute"))
        button->installEventFilter(this);
    emit widgetShown(widget);
}

void NodeSession::onError(const QString& message)
{
    m_mapping = false;
    emit failed(message);
}

void NodeSession::onProgress(double progress)
{
    emit progressChanged(progress);
}

void NodeSession::onFillingCompleted()
{
    // The node counts the completions it shows; one it ignored (a superseded run's, arriving
    // after a newer run started) leaves the count alone and is no map.
    const QVariant shown = m_node->property("completedRuns");
    if (shown.isValid()) {
        const quint64 runs = shown.toULongLong();
        if (runs <= m_reportedRuns)
            return;
        m_reportedRuns = runs;
    }
    m_mapping = false;
    emit mapReady();
}
