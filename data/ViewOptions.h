#pragma once

#include "data/PlatformExport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// How the host wants maps shown beyond the plug-in's own look: the colour map and the range of
// values it spans, the grid's place, equal scale and a scale bar. The host registers one in the node's dependency
// container; the colour model and the legend read it when it is there and keep their plain look when it is not. Lives
// on the GUI thread; readers on other threads take a copy of its values (values()).
class PLATFORM_EXPORT ViewOptions : public QObject
{
    Q_OBJECT
public:
    enum RangeMode { FullRange = 0, Percentiles = 1, ManualRange = 2 };

    // One consistent set of options, copied by value.
    struct Values
    {
        QString colorMap = defaultColorMap();
        bool reversed = false;
        RangeMode rangeMode = FullRange;
        // Percentiles: the lower and upper percent (0 <= low < high <= 100);
        // ManualRange: the lower and upper value (finite, low < high).
        double rangeLow = 1.0;
        double rangeHigh = 99.0;
        // The chart's grid over the map's cells instead of beneath them.
        bool gridOver = false;
        // One data unit as long on x as on y (square cells).
        bool equalScale = false;
        // equalScale is the user's choice (the View menu, the command line), which the host's
        // rule for new columns leaves alone; otherwise the host sets it for each map.
        bool equalScaleChosen = false;
        // A scale bar in the map's lower right corner, when the axes have a unit.
        bool scaleBar = false;
        // The scale bar's unit; empty: the unit X and Y share by their column names.
        QString scaleBarUnit;

        // The unit a scale bar of these columns is labelled with; empty when there is none.
        QString scaleBarUnitFor(const QString& xColumn, const QString& yColumn) const;
        // Whether the colours of a map differ between the two (colour map and range).
        bool sameColors(const Values& other) const;

        bool operator==(const Values& other) const;
        bool operator!=(const Values& other) const { return !(*this == other); }
    };

    explicit ViewOptions(QObject* parent = nullptr);
    ~ViewOptions() override;

    Values values() const { return m_values; }
    // Emits changed() when the values differ from the current ones. Values that are not sound
    // (see check) are refused: false, nothing changes.
    bool setValues(const Values& values);

    static QString defaultColorMap();
    // An empty text when the values are sound, else why not.
    static QString check(const Values& values);

    // Command-line texts: "NAME" or "NAME-reversed"; "full", "pLO,pHI" (percent) or "MIN:MAX".
    // Each fills the matching fields and returns an empty text, or returns the message.
    static QString parseColorMap(const QString& text, Values& values);
    static QString parseRange(const QString& text, Values& values);
    static QString rangeText(const Values& values);
    static QString colorMapText(const Values& values);

    // The values as settings (texts and numbers under their own keys), and back. A map that
    // holds unsound values gives the defaults for them; fromVariantMap never throws.
    static QVariantMap toVariantMap(const Values& values);
    static Values fromVariantMap(const QVariantMap& map);

    // Called by the node when it starts a map: the names of its X and Y columns, from which the
    // host tells whether they share a unit. Emits axesReported.
    void reportAxes(const QString& xColumn, const QString& yColumn);
    QString reportedXColumn() const { return m_xColumn; }
    QString reportedYColumn() const { return m_yColumn; }

    // Called by the node when a map is shown: the rows of its numeric colour column whose value
    // is NaN or infinite (0 for other columns). Emits mapReported.
    void reportMap(qint64 rowsWithoutFiniteValue);
    qint64 rowsWithoutFiniteValue() const { return m_rowsWithoutFiniteValue; }
    // "1 row has no finite value (NaN or infinite)", for status lines.
    static QString noFiniteValueText(qint64 rows);

signals:
    void changed();
    void mapReported(qint64 rowsWithoutFiniteValue);
    void axesReported(const QString& xColumn, const QString& yColumn);

private:
    Values m_values;
    qint64 m_rowsWithoutFiniteValue = 0;
    QString m_xColumn;
    QString m_yColumn;
};
