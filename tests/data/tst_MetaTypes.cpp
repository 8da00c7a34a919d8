// The data types as the meta-type system knows them: registered by name once the platform
// library is loaded, and movable types that need construction and destruction.

#include "data/MathModel2D.h"
#include "data/Matrix.h"
#include "data/MatrixHeader.h"
#include "data/Ranges.h"

#include <QMetaType>
#include <QTest>

class tst_MetaTypes : public QObject
{
    Q_OBJECT
private slots:
    // Before anything here names a type (qMetaTypeId() would register it): the library did
    // when it was loaded.
    void initTestCase()
    {
        for (const char* name : {"Matrix", "MatrixHeader", "Ranges", "MathModel2D"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    }

    void registeredAsMovable_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("declaredId");
        QTest::addColumn<bool>("isStatic");
        QTest::newRow("Matrix") << QByteArray("Matrix") << qMetaTypeId<Matrix>() << bool(QTypeInfo<Matrix>::isStatic);
        QTest::newRow("MatrixHeader") << QByteArray("MatrixHeader") << qMetaTypeId<MatrixHeader>()
                                      << bool(QTypeInfo<MatrixHeader>::isStatic);
        QTest::newRow("Ranges") << QByteArray("Ranges") << qMetaTypeId<Ranges>() << bool(QTypeInfo<Ranges>::isStatic);
        QTest::newRow("MathModel2D") << QByteArray("MathModel2D") << qMetaTypeId<MathModel2D>()
                                     << bool(QTypeInfo<MathModel2D>::isStatic);
    }

    void registeredAsMovable()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, declaredId);
        QFETCH(bool, isStatic);

        const int id = QMetaType::type(name.constData());
        QCOMPARE(id, declaredId);
        QCOMPARE(QByteArray(QMetaType::typeName(id)), name);

        QVERIFY(!isStatic);
        const QMetaType::TypeFlags flags = QMetaType::typeFlags(id);
        QVERIFY(flags.testFlag(QMetaType::MovableType));
        QVERIFY(flags.testFlag(QMetaType::NeedsConstruction));
        QVERIFY(flags.testFlag(QMetaType::NeedsDestruction));
    }

    // A dataset travels in a QVariant (as through a queued connection) under its registered type,
    // still shared with the original.
    void datasetInVariant()
    {
        const Matrix dataset = Matrix::create(2, 1);
        const QVariant carried = QVariant::fromValue(dataset);
        QCOMPARE(carried.userType(), QMetaType::type("Matrix"));
        const QVariant copy(QMetaType::type("Matrix"), &dataset);
        QCOMPARE(copy.value<Matrix>(), dataset);
        QCOMPARE(carried.value<Matrix>().data(), dataset.data());
    }
};

QTEST_GUILESS_MAIN(tst_MetaTypes)
#include "tst_MetaTypes.moc"
