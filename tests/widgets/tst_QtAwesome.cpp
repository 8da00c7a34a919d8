/*
 * Checks the icon service end to end: options merged from defaults and per-icon values reach the
 * glyph painter, the icon engine paints into transparent pixmaps of the requested size, and a
 * cloned engine keeps its service and options. It also checks the glyph name table and its lookup,
 * and the spinning animation's angle and painter transform. RecordingPainter replaces glyph
 * drawing with a red fill plus a log of each call, so a test can check both what QtAwesome passed
 * and where the pixels landed. init installs a fresh painter and service with defaults for every
 * test, and cleanup destroys the service before the painter it points to.
 */
#include "widgets/QtAwesome.h"
#include "widgets/QtAwesomeAnimation.h"
#include "widgets/QtAwesomeIconPainter.h"
#include "widgets/QtAwesomeIconPainterIconEngine.h"
#include "widgets/QtAwesomeNames.h"

#include <QPainter>
#include <QSet>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The six option keys that carry the glyph. Every painted icon is expected to hold its glyph
// character under each of them, replacing both defaults and given values.
const QStringList TextKeys{"text", "text-off", "text-selected", "text-selected-off", "text-active", "text-active-off"};

// Remembers what each paint request carried and fills the rectangle, so the pixmap shows
// where it was asked to draw.
class RecordingPainter : public QtAwesomeIconPainter
{
public:
    // The arguments of one paint request, kept for later comparison.
    struct Call
    {
        QtAwesome* awesome;
        QRect rect;
        QIcon::Mode mode;
        QIcon::State state;
        QVariantMap options;
    };

    // Logs the request, then fills the rectangle inset by 4 pixels. The inset lets the pixel test
    // tell the rectangle it was given apart from the pixmap as a whole.
    void paint(QtAwesome* awesome, QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state,
               const QVariantMap& options) override
    {
        calls.append(Call{awesome, rect, mode, state, options});
        painter->fillRect(rect.adjusted(4, 4, -4, -4), Qt::red);
    }

    // The requests in order; the tests expect exactly one per pixmap they ask for.
    QVector<Call> calls;
};

} // namespace

class tst_QtAwesome : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void givenOptionsOverrideDefaults_data();
    void givenOptionsOverrideDefaults();
    void pixmapPaintsOnTransparency_data();
    void pixmapPaintsOnTransparency();
    void cloneKeepsServiceAndOptions();
    void iconWithoutGlyphPainterIsBlank();

    void nameTableCounts();
    void namesLookUp_data();
    void namesLookUp();

    void animationTurnsByStep_data();
    void animationTurnsByStep();

private:
    std::unique_ptr<RecordingPainter> m_painter;
    // The service holds a raw pointer to m_painter, so cleanup resets it first.
    std::unique_ptr<QtAwesome> m_awesome;
};

void tst_QtAwesome::init()
{
    m_painter = std::make_unique<RecordingPainter>();
    m_awesome = std::make_unique<QtAwesome>();
    m_awesome->setGlyphPainter(m_painter.get());
    // Defaults that every icon inherits unless its own options replace them.
    m_awesome->setDefaultOption("color", QColor(Qt::black));
    m_awesome->setDefaultOption("scale-factor", 0.5);
    // Defaults that name glyphs must not survive into an icon of another glyph.
    m_awesome->setDefaultOption("text", "default glyph");
    m_awesome->setDefaultOption("text-active-off", "default glyph");
}

void tst_QtAwesome::cleanup()
{
    m_awesome.reset();
    m_painter.reset();
}

void tst_QtAwesome::givenOptionsOverrideDefaults_data()
{
    QTest::addColumn<QVariantMap>("given");
    // The expected map leaves out the text keys, because the test adds the glyph under all six
    // before comparing.
    QTest::addColumn<QVariantMap>("expected"); // besides the six text keys

    QTest::newRow("no options: the defaults")
        << QVariantMap() << QVariantMap{{"color", QColor(Qt::black)}, {"scale-factor", 0.5}};
    QTest::newRow("a given option wins, absent ones keep their defaults")
        << QVariantMap{{"color", QColor(Qt::blue)}, {"color-off", QColor(Qt::green)}}
        << QVariantMap{{"color", QColor(Qt::blue)}, {"color-off", QColor(Qt::green)}, {"scale-factor", 0.5}};
    // Text keys given with the icon are replaced by the glyph as well, so "x" and "y" never reach
    // the painter.
    QTest::newRow("given text keys are replaced by the glyph")
        << QVariantMap{{"text", "x"}, {"text-selected", "y"}}
        << QVariantMap{{"color", QColor(Qt::black)}, {"scale-factor", 0.5}};
}

void tst_QtAwesome::givenOptionsOverrideDefaults()
{
    QFETCH(QVariantMap, given);
    QFETCH(QVariantMap, expected);

    const QIcon icon = m_awesome->icon(0xF06E, given);
    QVERIFY(!icon.isNull());
    // Requests a pixmap, which produces the single paint call whose options are checked.
    icon.pixmap(QSize(16, 16));
    QCOMPARE(m_painter->calls.size(), 1);
    const QVariantMap options = m_painter->calls.first().options;

    for (const QString& key : TextKeys)
        expected.insert(key, QString(QChar(0xF06E)));
    QCOMPARE(options, expected);
}

void tst_QtAwesome::pixmapPaintsOnTransparency_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");

    QTest::newRow("16 x 16 normal off") << QSize(16, 16) << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("32 x 20 disabled on") << QSize(32, 20) << int(QIcon::Disabled) << int(QIcon::On);
    QTest::newRow("selected off") << QSize(24, 24) << int(QIcon::Selected) << int(QIcon::Off);
}

void tst_QtAwesome::pixmapPaintsOnTransparency()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, state);

    // Mode and state are passed through to the painter unchanged, and the painted rectangle covers
    // the whole pixmap from its origin.
    const QPixmap pixmap = m_awesome->icon(0xF040).pixmap(size, QIcon::Mode(mode), QIcon::State(state));
    QCOMPARE(pixmap.size(), size);
    QCOMPARE(m_painter->calls.size(), 1);
    const RecordingPainter::Call call = m_painter->calls.first();
    QCOMPARE(call.awesome, m_awesome.get());
    QCOMPARE(call.rect, QRect(QPoint(0, 0), size));
    QCOMPARE(int(call.mode), mode);
    QCOMPARE(int(call.state), state);

    // The painter filled the rectangle inset by 4: everything outside stays transparent.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect painted = call.rect.adjusted(4, 4, -4, -4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = painted.contains(x, y) ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0);
            QCOMPARE(image.pixel(x, y), expected);
        }
    }
}

void tst_QtAwesome::cloneKeepsServiceAndOptions()
{
    const QVariantMap options{{"color", QColor(Qt::red)}, {"text", "a"}};
    // Builds the engine directly with its own options, so "text" stays "a" instead of being
    // replaced by a glyph. The clone must paint through the same service with those options and
    // the mode it is given.
    const QtAwesomeIconPainterIconEngine engine(m_awesome.get(), m_painter.get(), options);
    const std::unique_ptr<QIconEngine> clone(engine.clone());
    QVERIFY(clone);
    clone->pixmap(QSize(8, 8), QIcon::Active, QIcon::On);
    QCOMPARE(m_painter->calls.size(), 1);
    QCOMPARE(m_painter->calls.first().awesome, m_awesome.get());
    QCOMPARE(m_painter->calls.first().options, options);
    QCOMPARE(m_painter->calls.first().mode, QIcon::Active);
}

void tst_QtAwesome::iconWithoutGlyphPainterIsBlank()
{
    // With no glyph painter, an icon still yields a pixmap of the requested size, but every pixel
    // is transparent. A zero size gives a null pixmap.
    m_awesome->setGlyphPainter(nullptr);
    const QImage image = m_awesome->icon(0xF040).pixmap(QSize(8, 8)).toImage();
    QCOMPARE(image.size(), QSize(8, 8));
    QImage blank(8, 8, image.format());
    blank.fill(Qt::transparent);
    QCOMPARE(image, blank);
    QVERIFY(m_awesome->icon(0xF040).pixmap(QSize(0, 0)).isNull());
}

void tst_QtAwesome::nameTableCounts()
{
    // Walks the table through its begin and end pointers. All 786 names are distinct but only 675
    // characters are, so 111 names are aliases of a glyph that another name already uses. The
    // characters span 0xF000 to 0xF2E0.
    QCOMPARE(QtAwesomeNames::count(), 786);
    QSet<int> characters;
    QSet<QString> names;
    // Starting values that the first entry always replaces.
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (const QtAwesomeNames::Entry* entry = QtAwesomeNames::begin(); entry != QtAwesomeNames::end(); ++entry) {
        characters.insert(entry->character);
        names.insert(QString::fromLatin1(entry->name));
        lowest = qMin(lowest, entry->character);
        highest = qMax(highest, entry->character);
    }
    QCOMPARE(names.size(), 786);
    QCOMPARE(characters.size(), 675);
    QCOMPARE(lowest, 0xF000);
    QCOMPARE(highest, 0xF2E0);
}

void tst_QtAwesome::namesLookUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("character");

    // Names are looked up without hyphens, and a name that would start with a digit carries an
    // "fa_" prefix. Any other spelling, and the empty name, gives -1.
    QTest::newRow("first") << "glass" << 0xF000;
    QTest::newRow("hyphens removed") << "eyeslash" << 0xF070;
    QTest::newRow("aliases share a glyph: close") << "close" << 0xF00D;
    QTest::newRow("aliases share a glyph: times") << "times" << 0xF00D;
    QTest::newRow("leading digit prefixed") << "fa_500px" << 0xF26E;
    QTest::newRow("unprefixed digit name is unknown") << "500px" << -1;
    QTest::newRow("stylesheet spelling is unknown") << "eye-slash" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_QtAwesome::namesLookUp()
{
    QFETCH(QString, name);
    QFETCH(int, character);

    QCOMPARE(QtAwesomeNames::character(name), character);
    // An unknown name gives a null icon. A known name gives an icon whose "text" option is its
    // character.
    const QIcon icon = m_awesome->iconNamed(name);
    QCOMPARE(icon.isNull(), character < 0);
    if (character >= 0) {
        icon.pixmap(QSize(4, 4));
        QCOMPARE(m_painter->calls.first().options.value("text").toString(), QString(QChar(character)));
    }
}

void tst_QtAwesome::animationTurnsByStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("updates");
    QTest::addColumn<int>("angle");

    // The angle grows by step on each update and is kept within 0..359: 4 × 100 = 400 wraps to 40,
    // and -90 becomes 270.
    QTest::newRow("one step") << 1 << 1 << 1;
    QTest::newRow("wraps at 360") << 100 << 4 << 40;
    QTest::newRow("negative step stays in range") << -90 << 1 << 270;
}

void tst_QtAwesome::animationTurnsByStep()
{
    QFETCH(int, step);
    QFETCH(int, updates);
    QFETCH(int, angle);

    QWidget widget;
    // Parented to the widget, which deletes it. It is not running yet, and update() advances the
    // angle without a timer.
    auto* animation = new QtAwesomeAnimation(&widget, 1000, step);
    QCOMPARE(animation->parent(), &widget);
    QVERIFY(!animation->isRunning());
    for (int i = 0; i < updates; ++i)
        animation->update();
    QCOMPARE(animation->angle(), angle);

    // Painting through it starts the timer and turns the painter about the rectangle's centre.
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    // setup starts the timer and rotates the painter about the rectangle's centre: move to (5, 5),
    // rotate, then move back.
    animation->setup(painter, QRect(0, 0, 10, 10));
    QVERIFY(animation->isRunning());
    QTransform expected;
    expected.translate(5, 5);
    expected.rotate(angle);
    expected.translate(-5, -5);
    QCOMPARE(painter.transform(), expected);
}

QTEST_MAIN(tst_QtAwesome)
#include "tst_QtAwesome.moc"
