#pragma once

#include "data/PlatformExport.h"
#include "plugin/FactoryInfo.h"

#include <QObject>
#include <QVector>
#include <QtPlugin>

// A bundle of node types as the host sees it: identity, version, availability, and the list of
// node types the toolkit entered into the registry.
class PLATFORM_EXPORT Toolkit : public QObject
{
    Q_OBJECT
public:
    explicit Toolkit(QObject* parent = nullptr);

    virtual QString versionString();
    virtual int versionNumber();
    virtual void registerNodes() = 0;
    virtual int id() const = 0;
    virtual QString name() const = 0;
    virtual bool isAvailable();
    virtual void setAvailable(bool available);
    // A copy of every registry entry, in registration order.
    virtual QVector<nodeweft::FactoryInfo> nodeFactories();

signals:
    void availableChanged(bool available);

private:
    bool m_available = false;
};

#define Toolkit_iid "quillon.toolkit"
Q_DECLARE_INTERFACE(Toolkit, Toolkit_iid)
