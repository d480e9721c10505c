// Layers: the protocol core (builders, matchers, receive ring) stands on Qt
// Core alone, and nothing in link/ reaches into the views. This executable
// links the core target only, so it also proves that the core links by itself.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <link.h>

namespace {

const QStringList kViewFolders = {QStringLiteral("wall"), QStringLiteral("panels"), QStringLiteral("mainwindow")};

// The names in the #include lines of a file, as written.
QStringList includesOf(const QString& path)
{
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"),
                                         QRegularExpression::MultilineOption);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList names;
    auto it = line.globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

QStringList sourcesIn(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Header names of the view folders under root.
QSet<QString> viewHeaders(const QString& root)
{
    QSet<QString> names;
    for (const QString& folder : kViewFolders) {
        for (const QString& file : sourcesIn(QDir(root).filePath(folder))) {
            if (file.endsWith(QLatin1String(".h")))
                names.insert(QFileInfo(file).fileName());
        }
    }
    return names;
}

// "file: include" for each include in dir that names a view header, by its
// bare name or through a view folder.
QStringList viewIncludesIn(const QString& dir, const QSet<QString>& views)
{
    QStringList found;
    for (const QString& file : sourcesIn(dir)) {
        for (const QString& name : includesOf(file)) {
            const QStringList parts = QDir::cleanPath(name).split(QLatin1Char('/'));
            bool viaFolder = false;
            for (const QString& folder : kViewFolders)
                viaFolder = viaFolder || parts.contains(folder);
            if (viaFolder || views.contains(parts.last()))
                found << QFileInfo(file).fileName() + QStringLiteral(": ") + name;
        }
    }
    return found;
}

// What the build wrote about the core target: key=value lines, lists split at ";".
QMap<QString, QStringList> coreTargetFacts()
{
    QMap<QString, QStringList> facts;
    QFile file(QStringLiteral(VELMORA_CORE_FACTS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return facts;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            facts[line.left(eq)] = line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return facts;
}

int collectQtLibraries(dl_phdr_info* info, size_t, void* data)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
    if (name.startsWith(QLatin1String("libQt")))
        static_cast<QStringList*>(data)->append(name);
    return 0;
}

class RecordingSink : public CReplySink
{
public:
    QStringList events;
    void heartbeatReply() override { events << QStringLiteral("hb"); }
    void switchReport(int input, int output) override { events << QStringLiteral("sw %1 %2").arg(input).arg(output); }
    void inputCardTypes(const char* types) override
    {
        events << QStringLiteral("in ") + QString::fromLatin1(types, CMacCodeKorvaNex::cardCount());
    }
    void outputCardTypes(const char* types) override
    {
        events << QStringLiteral("out ") + QString::fromLatin1(types, CMacCodeKorvaNex::cardCount());
    }
};

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    // The scan itself, on a folder of one file.
    void scanFindsViewIncludes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("view header by name") << "#include \"CScreenItem.h\"" << true;
        QTest::newRow("keypad") << "#include \"CDlgKeyboard.h\"" << true;
        QTest::newRow("through its folder") << "#include \"wall/CScreenItem.h\"" << true;
        QTest::newRow("relative path") << "#include \"../mainwindow/CMainWindow.h\"" << true;
        QTest::newRow("angle brackets, spaces") << "  #  include <panels/CDlgDebugTool.h>" << true;
        QTest::newRow("model") << "#include \"COutPutMgr.h\"" << false;
        QTest::newRow("core") << "#include \"CReceiveRing.h\"" << false;
        QTest::newRow("Qt") << "#include <QTreeWidgetItem>" << false;
        QTest::newRow("not an include") << "// CScreenItem.h is not included here" << false;
    }

    void scanFindsViewIncludes()
    {
        QFETCH(QString, line);
        QFETCH(bool, flagged);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("CSample.cpp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line.toUtf8() + "\nint x;\n");
        file.close();
        const QSet<QString> views = viewHeaders(QStringLiteral(VELMORA_SOURCE_DIR));
        QVERIFY(views.contains(QStringLiteral("CScreenItem.h")));
        QCOMPARE(!viewIncludesIn(dir.path(), views).isEmpty(), flagged);
    }

    void linkIncludesNoViewHeader()
    {
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
        const QStringList found = viewIncludesIn(QDir(root).filePath(QStringLiteral("link")), viewHeaders(root));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // Each file of the core includes only the core's own headers, Qt Core's
    // and the standard library's.
    void coreIncludesOnlyCoreAndQtCore()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        const QStringList sources = facts.value(QStringLiteral("sources"));
        QVERIFY2(!sources.isEmpty(), "no facts about the core target: " VELMORA_CORE_FACTS);
        // Own headers are included by their folder: "link/CMacCode.h".
        const QDir root(QStringLiteral(VELMORA_SOURCE_DIR));
        QSet<QString> coreNames;
        for (const QString& s : sources)
            coreNames.insert(root.relativeFilePath(s));
        QStringList qtCoreDirs;
        for (const QString& dir : facts.value(QStringLiteral("qtcore_includes"))) {
            if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("QMutex"))))
                qtCoreDirs << dir;
        }
        QVERIFY2(!qtCoreDirs.isEmpty(), "Qt Core's include folder not found");

        QStringList wrong;
        for (const QString& source : sources) {
            for (const QString& name : includesOf(source)) {
                bool ok = false;
                if (name.startsWith(QLatin1Char('Q'))) {
                    for (const QString& dir : qtCoreDirs)
                        ok = ok || QFileInfo::exists(QDir(dir).filePath(name));
                } else if (name.contains(QLatin1Char('.'))) {
                    ok = coreNames.contains(name);
                } else {
                    ok = true;  // the standard library
                }
                if (!ok)
                    wrong << QFileInfo(source).fileName() + QStringLiteral(": ") + name;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void coreLinksQtCoreAlone()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        QVERIFY2(facts.contains(QStringLiteral("sources")), "no facts about the core target: " VELMORA_CORE_FACTS);
        for (const QString& key : {QStringLiteral("link_libraries"), QStringLiteral("interface_link_libraries")}) {
            for (const QString& lib : facts.value(key))
                QVERIFY2(lib == QLatin1String("Qt5::Core"), qPrintable(key + QStringLiteral(": ") + lib));
        }

        // Use the core, then look at what the process has loaded.
        g_nPorts = 16;
        CMacCodeKorvaNex code;
        unsigned char buf[kCommandBufferSize] = {};
        const int len = code.makeSwitchVideoCode(buf, 5, {12, 13});
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), len), QByteArray("5V12,13."));
        CReceiveRing ring;
        RecordingSink sink;
        const QByteArray replies("  V: 05->012In12.V1.xOFF->007");
        ring.appendToRing(replies.constData(), unsigned(replies.size()));
        ring.parseReplies(&sink);
        QCOMPARE(sink.events, QStringList({"sw 5 12", "in 12", "hb", "sw 0 7"}));

        QStringList loaded;
        dl_iterate_phdr(collectQtLibraries, &loaded);
        QVERIFY(!loaded.filter(QStringLiteral("libQt5Core")).isEmpty());
        for (const QString& lib : loaded) {
            QVERIFY2(lib.startsWith(QLatin1String("libQt5Core")) || lib.startsWith(QLatin1String("libQt5Test")),
                     qPrintable(lib));
        }
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
