#pragma once

#include "plugin/AbstractMetaNode.h"
#include "plugin/AbstractNodeFactory.h"

#include <iostream>

namespace nodeweft {

// The factory of node type T; constructing it enters the type into the registry and logs the
// registration. Made with new and never deleted.
template <typename T>
class registerNode : public AbstractNodeFactory
{
public:
    registerNode(const QString& name, const QString& category, const QString& title, const QString& description,
                 Toolkit* toolkit)
    {
        AbstractMetaNode::instance().add(name, this, category, title, description, toolkit);
        std::clog << "Registering type '" << name.toStdString() << "'" << std::endl;
    }

    Node* create() override { return new T(); }
};

} // namespace nodeweft
