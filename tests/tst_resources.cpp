// The images compiled into the program (resources/velmora.qrc, drawn by tools/imagegen).
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <climits>

// Outside any namespace, as Q_INIT_RESOURCE requires: the qrc object sits in the static
// library and is linked in only when something refers to it.
static void initVelmoraResources()
{
    Q_INIT_RESOURCE(velmora);
}

namespace {

// Every image the program names, with its size where the program's description fixes one
// (an invalid size where the size is ours to choose).
struct Expected
{
    const char* name;
    QSize size;
    const char* use;
};

const QSize kFace(74, 19);
const QSize kFree;

const Expected kImages[] = {
    {"03", kFace, "audio-and-video button, normal"},
    {"04", kFace, "audio-and-video button, hover"},
    {"05", kFace, "audio-and-video button, pressed"},
    {"06", kFace, "video button, normal"},
    {"07", kFace, "video button, hover"},
    {"08", kFace, "video button, pressed"},
    {"09", kFace, "audio button, normal"},
    {"10", kFace, "audio button, hover"},
    {"11", kFace, "audio button, pressed"},
    {"12", kFace, "serial-port button, normal"},
    {"13", kFace, "serial-port button, hover"},
    {"14", kFace, "serial-port button, pressed"},
    {"15", kFace, "infrared button, normal"},
    {"16", kFace, "infrared button, hover"},
    {"17", kFace, "infrared button, pressed"},
    {"18", QSize(1069, 24), "tool bar and menu bar background"},
    {"19", kFree, "main window background"},
    {"32", kFree, "tree group icon"},
    {"38", QSize(48, 13), "HDMI input card"},
    {"40", QSize(48, 13), "DVI input card"},
    {"42", QSize(48, 13), "component input card"},
    {"44", QSize(48, 13), "SF input card"},
    {"46", QSize(48, 13), "CAT5 input card"},
    {"48", QSize(33, 14), "IP input card"},
    {"49", QSize(18, 18), "no input card"},
    {"50", kFree, "tree item icon"},
    {"54", kFree, "dock background"},
    {"56", kFree, "mode group icon"},
    {"57", QSize(102, 30), "lock and refresh button fill"},
    {"textbold", QSize(24, 24), "bold tool button"},
    {"textitalic", QSize(24, 24), "italic tool button"},
    {"textunder", QSize(24, 24), "underline tool button"},
    {"textpointer", kFree, "text colour tool picture"},
};

QImage load(const QString& name)
{
    return QImage(QStringLiteral(":/image/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
}

QSet<QRgb> coloursOf(const QImage& img)
{
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return colours;
}

// Mean of the opaque-weighted channels.
struct Mean
{
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

Mean meanOf(const QImage& img)
{
    Mean m;
    double weight = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            const double a = c.alphaF();
            m.r += c.red() * a;
            m.g += c.green() * a;
            m.b += c.blue() * a;
            weight += a;
        }
    if (weight > 0) {
        m.r /= weight;
        m.g /= weight;
        m.b /= weight;
    }
    return m;
}

}  // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVelmoraResources(); }

    void imageLoads_data();
    void imageLoads();
    void noStrayImages();
    void backgroundsAreOpaque_data();
    void backgroundsAreOpaque();
    void lockButtonFillIsFlatPaleBlue();
    void typeButtonStates_data();
    void typeButtonStates();
    void typeFacesCarryTheirKindName_data();
    void typeFacesCarryTheirKindName();
    void noCardFrameIsEmpty();
    void textToolLettersAreBlue_data();
    void textToolLettersAreBlue();
    void textColourPictureCoversTheCutOut();
};

void TestResources::imageLoads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const Expected& e : kImages)
        QTest::newRow(e.name) << QString::fromLatin1(e.name) << e.size;
}

// Each image resolves under both spellings the program uses, has the given size, and is not blank.
void TestResources::imageLoads()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage withSlash(QStringLiteral(":/image/%1.png").arg(name));
    const QImage withoutSlash(QStringLiteral(":image/%1.png").arg(name));
    QVERIFY2(!withSlash.isNull(), qPrintable(name));
    QVERIFY2(!withoutSlash.isNull(), qPrintable(name));
    QCOMPARE(withoutSlash.size(), withSlash.size());

    if (size.isValid())
        QCOMPARE(withSlash.size(), size);
    else
        QVERIFY(withSlash.width() >= 16 && withSlash.height() >= 16);

    const QImage img = load(name);
    const QSet<QRgb> colours = coloursOf(img);
    if (name == QLatin1String("57"))
        QCOMPARE(colours.size(), 1);   // described as a flat fill; checked below
    else
        QVERIFY2(colours.size() > 1, qPrintable(name + QStringLiteral(" is blank")));
}

// The resource folder holds the named images and nothing else.
void TestResources::noStrayImages()
{
    QSet<QString> expected;
    for (const Expected& e : kImages)
        expected.insert(QString::fromLatin1(e.name) + QStringLiteral(".png"));
    const QStringList present = QDir(QStringLiteral(":/image")).entryList(QDir::Files);
    QCOMPARE(QSet<QString>(present.begin(), present.end()), expected);
}

void TestResources::backgroundsAreOpaque_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tool bar") << QStringLiteral("18");
    QTest::newRow("main window") << QStringLiteral("19");
    QTest::newRow("dock") << QStringLiteral("54");
    QTest::newRow("lock button") << QStringLiteral("57");
}

// Images used as border-image cover their widget completely: no pixel may let the widget behind
// show through.
void TestResources::backgroundsAreOpaque()
{
    QFETCH(QString, name);
    const QImage img = load(name);
    QVERIFY(!img.isNull());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 255)
                QFAIL(qPrintable(QStringLiteral("%1: pixel %2,%3 is not opaque").arg(name).arg(x).arg(y)));
}

void TestResources::lockButtonFillIsFlatPaleBlue()
{
    const QImage img = load(QStringLiteral("57"));
    QVERIFY(!img.isNull());
    QCOMPARE(coloursOf(img), QSet<QRgb>{qRgb(239, 248, 254)});
}

void TestResources::typeButtonStates_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("audio and video") << 3;
    QTest::newRow("video") << 6;
    QTest::newRow("audio") << 9;
    QTest::newRow("serial port") << 12;
    QTest::newRow("infrared") << 15;
}

// Normal, hover and pressed faces follow their description: grey, lighter, pale blue. The three
// looks must be told apart at a glance.
void TestResources::typeButtonStates()
{
    QFETCH(int, first);
    auto face = [](int n) { return load(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))); };
    const QImage normal = face(first), hover = face(first + 1), pressed = face(first + 2);
    QVERIFY(!normal.isNull() && !hover.isNull() && !pressed.isNull());
    QVERIFY(normal != hover && hover != pressed && normal != pressed);

    const Mean n = meanOf(normal), h = meanOf(hover), p = meanOf(pressed);
    // Grey: no channel stands out.
    QVERIFY2(qAbs(n.b - n.r) < 20 && qAbs(n.g - n.r) < 20, "the normal face is not grey");
    QVERIFY2(h.luma() > n.luma() + 5, "the hover face is not lighter than the normal one");
    QVERIFY2(p.b > p.r + 15, "the pressed face is not blue");
    QVERIFY2(p.luma() > 180, "the pressed face is not pale");
}

// Ink of a face: the pixels of its writing, told from the face by colour. Black writing on the
// normal face, blue on the hover and pressed ones.
struct Ink
{
    int pixels = 0;
    int left = INT_MAX, right = -1;
    int width() const { return right < left ? 0 : right - left + 1; }
};

Ink inkOf(const QImage& img, bool blue)
{
    Ink ink;
    // Inside the border and its highlight.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            const double luma = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
            const bool written = blue ? (c.blue() > c.red() + 60 && luma < 150) : luma < 90;
            if (!written)
                continue;
            ++ink.pixels;
            ink.left = qMin(ink.left, x);
            ink.right = qMax(ink.right, x);
        }
    return ink;
}

void TestResources::typeFacesCarryTheirKindName_data()
{
    QTest::addColumn<int>("state");   // 0 normal, 1 hover, 2 pressed
    QTest::newRow("normal") << 0;
    QTest::newRow("hover") << 1;
    QTest::newRow("pressed") << 2;
}

// Each kind's face carries its own name (audio and video, video, audio, serial port, infrared: three,
// two, two, two and two Chinese characters), written in the state's colour: the five faces of one
// state differ, each has writing, and the three-character name is the widest.
void TestResources::typeFacesCarryTheirKindName()
{
    QFETCH(int, state);
    QList<QImage> faces;
    QList<Ink> inks;
    for (int kind = 0; kind < 5; ++kind) {
        faces << load(QStringLiteral("%1").arg(3 + kind * 3 + state, 2, 10, QLatin1Char('0')));
        QVERIFY(!faces.last().isNull());
        inks << inkOf(faces.last(), state != 0);
        QVERIFY2(inks.last().pixels >= 20, qPrintable(QStringLiteral("kind %1 has no writing").arg(kind)));
        // Centred, well inside the face.
        QVERIFY(inks.last().left > 8 && inks.last().right < faces.last().width() - 8);
    }
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b)
            QVERIFY2(faces[a] != faces[b], qPrintable(QStringLiteral("kinds %1 and %2 share a face").arg(a).arg(b)));
    for (int kind = 1; kind < 5; ++kind)
        QVERIFY2(inks[0].width() > inks[kind].width() + 5,
                 qPrintable(QStringLiteral("the audio-and-video name is not wider than kind %1's").arg(kind)));
}

// The "no card" icon is a frame: opaque edge, transparent inside.
void TestResources::noCardFrameIsEmpty()
{
    const QImage img = load(QStringLiteral("49"));
    QVERIFY(!img.isNull());
    QCOMPARE(qAlpha(img.pixel(9, 0)), 255);
    QCOMPARE(qAlpha(img.pixel(0, 9)), 255);
    for (int y = 3; y < 15; ++y)
        for (int x = 3; x < 15; ++x)
            QCOMPARE(qAlpha(img.pixel(x, y)), 0);
    const QColor edge = QColor::fromRgba(img.pixel(9, 0));
    QVERIFY2(qAbs(edge.red() - edge.blue()) < 25 && qAbs(edge.red() - edge.green()) < 25, "frame not grey");
}

void TestResources::textToolLettersAreBlue_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bold") << QStringLiteral("textbold");
    QTest::newRow("italic") << QStringLiteral("textitalic");
    QTest::newRow("underline") << QStringLiteral("textunder");
}

// A blue letter on a transparent ground, so the tool bar's gradient shows around it.
void TestResources::textToolLettersAreBlue()
{
    QFETCH(QString, name);
    const QImage img = load(name);
    QVERIFY(!img.isNull());
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    const Mean m = meanOf(img);
    QVERIFY2(m.b > m.r + 60 && m.b > m.g + 30, qPrintable(name + QStringLiteral(" is not blue")));
}

// The colour tool draws the top-left 42 x 42 of this picture above a colour band: the picture must
// be at least that large and have its letter inside that square.
void TestResources::textColourPictureCoversTheCutOut()
{
    const QImage img = load(QStringLiteral("textpointer"));
    QVERIFY(!img.isNull());
    QVERIFY(img.width() >= 42 && img.height() >= 42);
    QVERIFY(coloursOf(img.copy(0, 0, 42, 42)).size() > 1);
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
