#pragma once

#include "data/MathModel2D.h"
#include "data/PlatformExport.h"
#include "nodegraph/PrivateCatcherValue.h"

#include <QObject>

// Receives one attached edge's MathModel2D values at the sink and tells the node's MathModel2DCatcher which
// input slot they belong to. Has no Qt parent: the catcher that created it deletes it.
class PLATFORM_EXPORT MathModel2DPrivateCatcher : public QObject, public PrivateCatcherValue<MathModel2D>
{
    Q_OBJECT
public:
    MathModel2DPrivateCatcher();
    ~MathModel2DPrivateCatcher() override;

signals:
    void triggered();

public slots:
    void catchMathModel2D(MathModel2D i);
};
