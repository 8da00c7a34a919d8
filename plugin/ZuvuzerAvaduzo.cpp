#include "plugin/ZuvuzerAvaduzo.h"

#include "plugin/AbstractMetaNode.h"

ZuvuzerAvaduzo::ZuvuzerAvaduzo() = default;

ZuvuzerAvaduzo::~ZuvuzerAvaduzo() = default;

void ZuvuzerAvaduzo::registerNodes()
{
    nodeweft::AbstractMetaNode::instance().clear();
}

int ZuvuzerAvaduzo::id() const
{
    return 4;
}

QString ZuvuzerAvaduzo::name() const
{
    return QStringLiteral("ZuvuzerAvaduzo");
}
