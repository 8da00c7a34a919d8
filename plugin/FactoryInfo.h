#pragma once

#include <QString>

class Toolkit;

namespace nodeweft {

class AbstractNodeFactory;

// One node type as the registry lists it for the host.
struct FactoryInfo
{
    FactoryInfo(const QString& name = QString(), AbstractNodeFactory* factory = nullptr,
                const QString& category = QString(), const QString& title = QString(),
                const QString& description = QString(), Toolkit* toolkit = nullptr)
        : name(name)
        , factory(factory)
        , category(category)
        , title(title)
        , description(description)
        , toolkit(toolkit)
    {
    }

    QString name;
    AbstractNodeFactory* factory; // not owned; never freed
    QString category;
    QString title;
    QString description;
    Toolkit* toolkit; // not owned
};

} // namespace nodeweft
