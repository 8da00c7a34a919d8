#pragma once

#include "plugin/Toolkit.h"

// The plug-in's root object: the toolkit that contributes this library's node types.
class Q_DECL_EXPORT ZuvuzerAvaduzo : public Toolkit
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "quillon.toolkit")
    Q_INTERFACES(Toolkit)
public:
    ZuvuzerAvaduzo();
    ~ZuvuzerAvaduzo() override;

    // Empties the registry, then enters this toolkit's node types.
    void registerNodes() override;
    int id() const override;
    QString name() const override;
};
