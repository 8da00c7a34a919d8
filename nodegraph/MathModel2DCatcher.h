#pragma once

#include "data/MathModel2D.h"
#include "data/PlatformExport.h"
#include "nodegraph/CatcherCore.h"
#include "nodegraph/MathModel2DPrivateCatcher.h"

#include <QObject>

// Remembers the last MathModel2D seen on each port of its node: the node's own signals once its first
// computation has started, and each input slot fed by an attached edge. A member of its node,
// which is also its Qt parent.
class PLATFORM_EXPORT MathModel2DCatcher
    : public QObject,
      public CatcherCore<MathModel2DCatcher, MathModel2D, MathModel2DPrivateCatcher>
{
    Q_OBJECT
public:
    // Signatures carrying this family's type contain typeText; catchSlot is the coded slot
    // that both the catcher and its private catchers offer.
    static constexpr const char* typeText = "(MathModel2D)";
    static constexpr const char* catchSlot = "1catchMathModel2D(MathModel2D)";

    explicit MathModel2DCatcher(nodeweft::Node* node);
    ~MathModel2DCatcher() override;

    // The catcher of this family that belongs to a node.
    static MathModel2DCatcher& of(nodeweft::Node& node);

public slots:
    // Connected only to the owning node's own signals: the key comes from the sending signal.
    void catchMathModel2D(MathModel2D i);
};
