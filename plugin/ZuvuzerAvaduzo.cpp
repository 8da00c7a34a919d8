/*
 * The toolkit object this plug-in exports, with a fixed id and name. registerNodes empties the
 * shared node registry and then enters a single factory, for MappingNode, listed under Visualizers
 * with this toolkit as its owner.
 */
#include "plugin/ZuvuzerAvaduzo.h"

#include "mapping/MappingNode.h"
#include "plugin/AbstractMetaNode.h"
#include "plugin/RegisterNode.h"

ZuvuzerAvaduzo::ZuvuzerAvaduzo() = default;

ZuvuzerAvaduzo::~ZuvuzerAvaduzo() = default;

void ZuvuzerAvaduzo::registerNodes()
{
    nodeweft::AbstractMetaNode::instance().clear();
    // The factory is never freed: the registry keeps a plain pointer to it.
    new nodeweft::registerNode<MappingNode>(QStringLiteral("MappingNode"), QStringLiteral("Visualizers"),
                                            QStringLiteral("Mapping plot"),
                                            QStringLiteral("Combine metadata values into 2D raster."), this);
}

int ZuvuzerAvaduzo::id() const
{
    return 4;
}

QString ZuvuzerAvaduzo::name() const
{
    return QStringLiteral("ZuvuzerAvaduzo");
}
