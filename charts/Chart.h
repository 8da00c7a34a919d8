#pragma once

#include <QGraphicsWidget>
#include <QPointer>
#include <QSizeF>

#include <QGraphicsScene>

namespace Charts {

// The root item of a chart on a graphics scene. It spans the scene's rectangle and announces,
// from its paint, when that size changed, so the concrete chart can lay itself out again.
class Chart : public QGraphicsWidget
{
    Q_OBJECT
public:
    enum { Type = QGraphicsItem::UserType + 112 };

    // The scene is not owned.
    explicit Chart(QGraphicsScene* scene, QGraphicsItem* parent = nullptr);

    QGraphicsScene* chartScene() const { return m_scene; }

    // The scene's rectangle; without a scene the parent item's bounding rectangle.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    int type() const override { return Type; }

signals:
    void resized();

public slots:
    // Repaints the whole item.
    void update();
    virtual void clearPlotsData() = 0;

private:
    QPointer<QGraphicsScene> m_scene;
    QSizeF m_paintedSize; // invalid until the first paint
};

} // namespace Charts
