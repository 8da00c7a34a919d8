#pragma once

#include "data/Matrix.h"
#include "data/PlatformExport.h"
#include "nodegraph/CatcherCore.h"
#include "nodegraph/MatrixPrivateCatcher.h"

#include <QObject>

// Remembers the last Matrix seen on each port of its node: the node's own signals once its first
// computation has started, and each input slot fed by an attached edge. A member of its node,
// which is also its Qt parent.
class PLATFORM_EXPORT MatrixCatcher : public QObject, public CatcherCore<MatrixCatcher, Matrix, MatrixPrivateCatcher>
{
    Q_OBJECT
public:
    // Signatures carrying this family's type contain typeText; catchSlot is the coded slot
    // that both the catcher and its private catchers offer.
    static constexpr const char* typeText = "(Matrix)";
    static constexpr const char* catchSlot = "1catchMatrix(Matrix)";

    explicit MatrixCatcher(nodeweft::Node* node);
    ~MatrixCatcher() override;

    // The catcher of this family that belongs to a node.
    static MatrixCatcher& of(nodeweft::Node& node);

public slots:
    // Connected only to the owning node's own signals: the key comes from the sending signal.
    void catchMatrix(Matrix i);
};
