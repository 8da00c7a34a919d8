#pragma once

#include "data/Matrix.h"
#include "data/PlatformExport.h"
#include "nodegraph/PrivateCatcherValue.h"

#include <QObject>

// Receives one attached edge's Matrix values at the sink and tells the node's MatrixCatcher which
// input slot they belong to. Has no Qt parent: the catcher that created it deletes it.
class PLATFORM_EXPORT MatrixPrivateCatcher : public QObject, public PrivateCatcherValue<Matrix>
{
    Q_OBJECT
public:
    MatrixPrivateCatcher();
    ~MatrixPrivateCatcher() override;

signals:
    void triggered();

public slots:
    void catchMatrix(Matrix i);
};
