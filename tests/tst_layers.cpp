// Layers: the protocol core (builders, matchers, receive ring) stands on Qt
// Core alone; the links include nothing above them; the models include no
// view and their target links no Widgets; no view holds SQL; the wall and the
// panels include nothing of the window; no circle of includes spans two
// layers; no source connects by SIGNAL() or SLOT(). This executable links the
// core target only, so it also proves that the core links by itself.
#include "link/CMacCodeKorvaNex.h"
#include "link/CReceiveRing.h"
#include "link/protocolglobals.h"
#include "CoreSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <link.h>

#include <functional>

namespace {

// These names serve two ways: includesInto() compares them with whole path components of an
// include, and headersIn() opens them as folders under the source root. They must therefore match
// the folder names on disk exactly, case included.
const QStringList kViewFolders = {QStringLiteral("viewbase"), QStringLiteral("wall"), QStringLiteral("panels"),
                                   QStringLiteral("mainwindow")};
// The window's folder, above the wall and the panels.
const QStringList kWindowFolder = {QStringLiteral("mainwindow")};
// What link/ may not reach: the models' folder and the views'.
const QStringList kAboveLinks = {QStringLiteral("project"), QStringLiteral("viewbase"), QStringLiteral("wall"),
                                 QStringLiteral("panels"), QStringLiteral("mainwindow")};
// What the links-and-models target may link.
const QStringList kModelLibraries = {QStringLiteral("velmoraproto"), QStringLiteral("Qt5::Core"),
                                     QStringLiteral("Qt5::Gui"),     QStringLiteral("Qt5::Network"),
                                     QStringLiteral("Qt5::Sql"),     QStringLiteral("Qt5::SerialPort"),
                                     QStringLiteral("SQLite::SQLite3"), QStringLiteral("dl")};

// The names in the #include lines of a file, as written.
QStringList includesOf(const QString& path)
{
    // The multiline option lets ^ match at each line, so one pass over the whole text finds every
    // such line. Blanks around the # are accepted, and a line that begins with // does not match,
    // because only blanks may stand before the #.
    static const QRegularExpression line(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"),
                                         QRegularExpression::MultilineOption);
    QFile file(path);
    // An unreadable file gives the same empty list as a file without includes; callers cannot tell
    // the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList names;
    auto it = line.globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// Walks the folder and its subfolders. The paths returned start with dir as it was passed, which
// is why tests can look for root.filePath("wall/CScreenItem.cpp") in the result. A folder that
// does not exist gives an empty list, so the tests on real folders first check that a known file
// was found.
QStringList sourcesIn(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order; sorting keeps the lists and the failure messages
    // the same from run to run.
    files.sort();
    return files;
}

// Header names of the folders under root.
QSet<QString> headersIn(const QString& root, const QStringList& folders)
{
    QSet<QString> names;
    for (const QString& folder : folders) {
        for (const QString& file : sourcesIn(QDir(root).filePath(folder))) {
            // The folder part is dropped on purpose: the set answers whether a bare name, as in an
            // include resolved through the compiler's search path, belongs to one of the folders.
            if (file.endsWith(QLatin1String(".h")))
                names.insert(QFileInfo(file).fileName());
        }
    }
    return names;
}

QSet<QString> viewHeaders(const QString& root)
{
    return headersIn(root, kViewFolders);
}

// "file: include" for each include of the files that names one of the
// headers, by its bare name or through one of the folders.
QStringList includesInto(const QStringList& files, const QStringList& folders, const QSet<QString>& headers)
{
    QStringList found;
    for (const QString& file : files) {
        for (const QString& name : includesOf(file)) {
            // Cleaning and splitting makes each component comparable by itself:
            // "../mainwindow/CMainWindow.h" becomes "..", "mainwindow", "CMainWindow.h", and the
            // second part marks it as an include through the folder.
            const QStringList parts = QDir::cleanPath(name).split(QLatin1Char('/'));
            bool viaFolder = false;
            for (const QString& folder : folders)
                viaFolder = viaFolder || parts.contains(folder);
            // Either sign is enough. A path through a listed folder is reported even when no such
            // header exists there, and a bare name is reported only when it is in the set. last()
            // is valid because split() returns at least one part.
            if (viaFolder || headers.contains(parts.last()))
                found << QFileInfo(file).fileName() + QStringLiteral(": ") + name;
        }
    }
    return found;
}

QStringList viewIncludesIn(const QString& dir, const QSet<QString>& views)
{
    // Takes the header set from the caller, so that the scanned folder can be a temporary one
    // while the view headers come from the real source tree.
    return includesInto(sourcesIn(dir), kViewFolders, views);
}

// "file: include" for each include of a header of the window's folder.
QStringList windowIncludesIn(const QStringList& files, const QString& root)
{
    // The header names are read from the disk under root on each call, so a header added to the
    // window's folder is covered without a change here.
    return includesInto(files, kWindowFolder, headersIn(root, kWindowFolder));
}

// The folders among dirs that hold the Qt header name (e.g. "QWidget").
QStringList dirsHolding(const QStringList& dirs, const QString& header)
{
    // Narrows a target's include folders to those of one Qt module, using a header that marks the
    // module. If the list also named the folder of Qt Core, keeping it would make a plain QString
    // include look like one of Qt Widgets.
    QStringList found;
    for (const QString& dir : dirs) {
        if (QFileInfo::exists(QDir(dir).filePath(header)))
            found << dir;
    }
    return found;
}

// "file: include" for each include of a Qt header found in the folders.
QStringList qtIncludesFrom(const QStringList& files, const QStringList& qtDirs)
{
    QStringList found;
    for (const QString& file : files) {
        for (const QString& name : includesOf(file)) {
            // Cheap filter before the disk is asked: names of Qt's class headers start with a
            // capital Q, and our own or the standard headers need no lookup.
            if (!name.startsWith(QLatin1Char('Q')))
                continue;
            for (const QString& dir : qtDirs) {
                if (QFileInfo::exists(QDir(dir).filePath(name))) {
                    found << QFileInfo(file).fileName() + QStringLiteral(": ") + name;
                    // One report per include is enough, even when several of the folders hold the
                    // header.
                    break;
                }
            }
        }
    }
    return found;
}

// The four layers from the bottom up. noCircleSpansLayers() only asks whether two units differ in
// layer; the order of the values plays no part in it.
enum class Layer { Core, Links, Models, Views };

QString layerName(Layer layer)
{
    switch (layer) {
    case Layer::Core: return QStringLiteral("core");
    case Layer::Links: return QStringLiteral("links");
    case Layer::Models: return QStringLiteral("models");
    default: return QStringLiteral("views");
    }
}

// A file and its header are one unit: "link/CLinkClient".
QString unitOf(const QString& relativePath)
{
    // Cuts at the last dot and keeps the folder, so "link/CLinkClient.cpp" and
    // "link/CLinkClient.h" fall together while files of the same name in two folders stay apart.
    const int dot = relativePath.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? relativePath : relativePath.left(dot);
}

// The circles of includes between units (files under root, relative paths),
// each with more than one unit: the strongly connected components.
QList<QStringList> includeCircles(const QString& root, const QStringList& files)
{
    // Works in two steps: first a graph of units is built from the include lines, then its
    // strongly connected components are collected. The files must be given relative to root, in
    // the same form that a cleaned include path has, because targets are found by comparing these
    // strings.
    const QDir rootDir(root);
    QMap<QString, QSet<QString>> edges;
    for (const QString& rel : files) {
        const QString from = unitOf(rel);
        // Looks idle, but operator[] creates the entry, so a unit that includes nothing is still a
        // node of the graph.
        edges[from];
        for (const QString& name : includesOf(rootDir.filePath(rel))) {
            // Quoted includes: beside the file first, then from the root.
            const QString beside = QDir::cleanPath(QFileInfo(rel).path() + QLatin1Char('/') + name);
            QString target;
            // Only files of the given list can become targets. Qt's and the standard headers match
            // neither form, leave target empty and add no edge. For "B.h" in "a/A.cpp" the first
            // candidate is "a/B.h", and only if that is not listed does "B.h" under the root
            // count.
            if (files.contains(beside))
                target = beside;
            else if (files.contains(QDir::cleanPath(name)))
                target = QDir::cleanPath(name);
            // A source file that includes its own header stays within its unit. Leaving that edge
            // out keeps the graph free of units that point at themselves.
            if (!target.isEmpty() && unitOf(target) != from)
                edges[from].insert(unitOf(target));
        }
    }
    // Tarjan's algorithm.
    QMap<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> circles;
    int next = 0;
    // A std::function and not auto, because the lambda calls itself by name. It captures the
    // locals by reference, which holds since it runs only inside this call. The recursion goes as
    // deep as the longest chain of includes it follows.
    std::function<void(const QString&)> visit = [&](const QString& v) {
        index[v] = low[v] = next++;
        stack << v;
        onStack.insert(v);
        for (const QString& w : edges.value(v)) {
            // Three cases: a new unit is visited and hands back its low; one still on the stack
            // closes a circle, so its index counts; one already taken off the stack belongs to a
            // finished component and must be ignored, or separate circles would run together.
            if (!index.contains(w)) {
                visit(w);
                low[v] = qMin(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = qMin(low[v], index[w]);
            }
        }
        // A smaller low means that v reaches a unit found earlier, so v is not the root of its
        // component. It stays on the stack until that root takes it off.
        if (low[v] != index[v])
            return;
        QStringList circle;
        QString w;
        // v is the root, and its component is everything above it on the stack. With A and B
        // including each other, A gets index 0 and B index 1; B sees A on the stack, so low[B]
        // becomes 0 and B returns early. Back in A, low equals index, and B and A are popped
        // together.
        do {
            w = stack.takeLast();
            onStack.remove(w);
            circle << w;
        } while (w != v);
        // A component of a single unit is no circle, as edges from a unit to itself were left out.
        // Sorting hides the order of popping, which depends on the hash order of the sets, so that
        // tests can compare the names.
        if (circle.size() > 1) {
            circle.sort();
            circles << circle;
        }
    };
    // The graph may fall into parts with no path between them, so a visit is started from each
    // unit that earlier visits did not reach. visit() only reads edges, which keeps the iterator
    // valid.
    for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
        if (!index.contains(it.key()))
            visit(it.key());
    }
    return circles;
}

// What the build wrote about the core target: key=value lines, lists split at ";".
QMap<QString, QStringList> coreTargetFacts()
{
    // When the facts file cannot be opened the map is empty. Each test that relies on the facts
    // therefore first checks for a key or a list it needs; otherwise its loops would run over
    // nothing and pass.
    QMap<QString, QStringList> facts;
    QFile file(QStringLiteral(VELMORA_CORE_FACTS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return facts;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Splits at the first "=", so a value may itself hold one; lines without "=" or without a
        // key are dropped. "sources=a.h;b.cpp" gives two entries under "sources", while "sources="
        // leaves the key present with an empty list, so contains() and isEmpty() ask different
        // things. A key that comes twice keeps its last value.
        if (eq > 0)
            facts[line.left(eq)] = line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return facts;
}

// A source split into its string literals (adjacent ones joined, as the
// compiler joins them) and its code without comments and literals.
struct SourceParts
{
    // One entry for each run of adjacent literals, without the quotes.
    QStringList literals;
    // Each comment and literal leaves a blank or a line break here, so that the words on both
    // sides of it do not grow together.
    QString code;
};

// A single pass with no real parsing: at each position it decides whether a comment, a literal or
// plain code begins, and the branches move i to the last character they used, since the loop's own
// ++i steps over it. The SQL scan needs both results, the connect scan only the code.
SourceParts splitSource(const QString& text)
{
    SourceParts parts;
    QString literal;
    bool joining = false;  // only blanks since the last literal ended
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        // The inner loop stops on the line break and the outer ++i then skips it, so it is put
        // back into the code by hand; stringConnectsIn() depends on the lines staying apart.
        // joining is left as it is, because a comment between two literals does not stop the
        // compiler from joining them.
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            parts.code += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            parts.code += QLatin1Char(' ');
            continue;
        }
        // Reads up to the same quote character, so an apostrophe inside a string does not end it.
        // The line end stops it too, which limits a lone apostrophe, as in the text of an #error,
        // to its own line.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString body;
            for (++i; i < n && text.at(i) != c && text.at(i) != QLatin1Char('\n'); ++i) {
                // The character after a backslash is taken without a look at what it is, so an
                // escaped quote stays part of the literal and does not close it.
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    body += text.at(++i);
                else
                    body += text.at(i);
            }
            // Character literals are read only to be skipped. Without this, the quote in '"' would
            // open a string, and from there on code and literals would change places.
            if (c == QLatin1Char('\''))
                continue;
            // Within a run the text grows and replaces the last entry; otherwise a new entry is
            // opened for it. "SELECT a, b " followed on the next line by "FROM T" thus becomes one
            // literal that the SQL pattern can match as a whole.
            literal = joining ? literal + body : body;
            if (!joining)
                parts.literals << QString();
            parts.literals.last() = literal;
            joining = true;
            parts.code += QLatin1Char(' ');
            continue;
        }
        // Anything but a blank ends the run: in f("a", "b") the comma makes the two literals
        // separate entries.
        if (!c.isSpace())
            joining = false;
        parts.code += c;
    }
    return parts;
}

// "file: what" for each SQL statement in a string literal of the files and
// each use of Qt's SQL classes in their code.
QStringList sqlIn(const QStringList& files)
{
    // Matches capital keywords only, so that "Select the inputs to delete from the list" in a
    // dialog is not taken for SQL. Most forms need a second word as well, such as INTO, SET or a
    // table clause. SELECT followed by a function call counts without FROM.
    static const QRegularExpression statement(QStringLiteral(
        "\\bSELECT\\b.*\\bFROM\\b|\\bSELECT\\s+\\w+\\s*\\(|\\bINSERT\\s+(OR\\s+\\w+\\s+)?INTO\\b"
        "|\\bUPDATE\\s+\\w+\\s+SET\\b|\\bDELETE\\s+FROM\\b"
        "|\\b(CREATE|DROP)\\s+(TEMP\\w*\\s+)?(TABLE|(UNIQUE\\s+)?INDEX|TRIGGER|VIEW)\\b|\\bPRAGMA\\s+\\w+"));
    // Looked for in the code, not in the literals. An include in angle brackets stays in the code,
    // so #include <QSqlError> is reported as well.
    static const QRegularExpression sqlClass(QStringLiteral("\\bQSql\\w*"));
    QStringList found;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const SourceParts parts = splitSource(QString::fromUtf8(file.readAll()));
        const QString name = QFileInfo(path).fileName() + QStringLiteral(": ");
        for (const QString& literal : parts.literals) {
            // A literal is reported once, however many statements it holds, whereas each use of a
            // class name below gives its own entry. The number of entries is thus a count of
            // finds, not of files.
            if (statement.match(literal).hasMatch())
                found << name + literal;
        }
        auto it = sqlClass.globalMatch(parts.code);
        while (it.hasNext())
            found << name + it.next().captured(0);
    }
    return found;
}

// The folders the build lists: those the top CMakeLists.txt globs sources in
// or adds as a subdirectory.
QStringList buildFolders(const QString& root)
{
    static const QRegularExpression globbed(QStringLiteral("\\$\\{CMAKE_CURRENT_SOURCE_DIR\\}/(\\w+)/"));
    static const QRegularExpression added(QStringLiteral("\\badd_subdirectory\\s*\\(\\s*(\\w+)"));
    QFile file(QDir(root).filePath(QStringLiteral("CMakeLists.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList folders;
    for (const QRegularExpression* re : {&globbed, &added}) {
        auto it = re->globalMatch(text);
        while (it.hasNext()) {
            const QString folder = it.next().captured(1);
            // A folder is often named by several patterns, one for headers and one for sources; it
            // must be listed once or its files would be scanned and reported twice.
            if (!folders.contains(folder))
                folders << folder;
        }
    }
    folders.sort();
    return folders;
}

// "file: line" for each line of code (comments and literals left out) of the
// files that connects by Qt's SIGNAL() or SLOT() strings.
// A source file of one snippet in dir, for the scans' own tests; empty when
// it cannot be written.
QString sampleFile(const QTemporaryDir& dir, const QString& snippet)
{
    // The name is fixed, so a second call with the same folder overwrites the first sample. The
    // folder is deleted with its QTemporaryDir, so the caller has to keep that object alive while
    // the path is in use.
    const QString path = dir.filePath(QStringLiteral("CSample.cpp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The line break ends a snippet that is a // comment or an include, and the declaration puts
    // ordinary code after it, as in a real source file. The file is closed on return, so a scan
    // that opens it next sees the full text.
    file.write(snippet.toUtf8() + "\nint x;\n");
    return path;
}

QStringList stringConnectsIn(const QStringList& files)
{
    // The word boundary keeps out names that merely end in these words, such as mySLOT( or
    // ASIGNAL(, and the optional blanks let "SIGNAL (" through to be reported.
    static const QRegularExpression form(QStringLiteral("\\b(SIGNAL|SLOT)\\s*\\("));
    QStringList found;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = splitSource(QString::fromUtf8(file.readAll())).code;
        // Goes line by line, so a connect with SIGNAL() and SLOT() on the same line counts once.
        for (const QString& line : code.split(QLatin1Char('\n'))) {
            if (form.match(line).hasMatch())
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + line.trimmed();
        }
    }
    return found;
}

// Callback for dl_iterate_phdr(), called once for each loaded object; data is the QStringList that
// the caller passed. The path is cut to the file name before the test, and the program itself,
// which glibc lists with an empty name, drops out here.
int collectQtLibraries(dl_phdr_info* info, size_t, void* data)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
    if (name.startsWith(QLatin1String("libQt")))
        static_cast<QStringList*>(data)->append(name);
    // Zero asks for the next object; any other value would end the walk early and leave libraries
    // unseen.
    return 0;
}

} // namespace

// Most scans are tested twice: on small samples, with the rows of the _data slot that Qt Test
// pairs with the slot of the same name, and then on the real sources. The first shows that a scan
// can find something, so that an empty result in the second has a meaning. The slots share no
// members; each reads the sources and facts anew.
class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    // The scan itself, on a folder of one file.
    void scanFindsViewIncludes_data()
    {
        // The names and types of the columns must agree with the QFETCH lines of the slot that
        // reads them, here and in the other _data slots.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("flagged");
        // The rows that use a bare name hold only while that header lies in a view folder of the
        // real tree; the rows with a path are flagged by the folder name alone.
        QTest::newRow("view header by name") << "#include \"CScreenItem.h\"" << true;
        QTest::newRow("keypad") << "#include \"CDlgKeyboard.h\"" << true;
        QTest::newRow("through its folder") << "#include \"wall/CScreenItem.h\"" << true;
        QTest::newRow("relative path") << "#include \"../mainwindow/CMainWindow.h\"" << true;
        QTest::newRow("angle brackets, spaces") << "  #  include <panels/CDlgDebugTool.h>" << true;
        QTest::newRow("model") << "#include \"COutPutMgr.h\"" << false;
        QTest::newRow("core") << "#include \"CReceiveRing.h\"" << false;
        // Not flagged here, because this scan knows only the project's own view headers. Qt
        // Widgets' headers are the task of qtIncludesFrom() in modelsIncludeNoView().
        QTest::newRow("Qt") << "#include <QTreeWidgetItem>" << false;
        QTest::newRow("not an include") << "// CScreenItem.h is not included here" << false;
    }

    void scanFindsViewIncludes()
    {
        QFETCH(QString, line);
        QFETCH(bool, flagged);
        QTemporaryDir dir;
        const QString path = sampleFile(dir, line);
        QVERIFY(!path.isEmpty());
        const QSet<QString> views = viewHeaders(QStringLiteral(VELMORA_SOURCE_DIR));
        // Fails early when the source folder is wrong or empty, before a row that expects no find
        // could pass for that reason.
        QVERIFY(views.contains(QStringLiteral("CScreenItem.h")));
        QCOMPARE(!viewIncludesIn(dir.path(), views).isEmpty(), flagged);
    }

    // The window scan, on a file of one line.
    void scanFindsWindowIncludes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("through its folder") << "#include \"mainwindow/CMainWindow.h\"" << true;
        QTest::newRow("by name") << "#include \"CInputWidgetTree.h\"" << true;
        QTest::newRow("relative path") << "#include \"../mainwindow/viewglobals.h\"" << true;
        // This row and the next two name view folders as well, but ones below the window. They
        // show that this scan is narrower than viewIncludesIn().
        QTest::newRow("the folder below") << "#include \"viewbase/CLockNotice.h\"" << false;
        QTest::newRow("a wall header") << "#include \"wall/CScreenItem.h\"" << false;
        QTest::newRow("a panel header") << "#include \"panels/CDlgKeyboard.h\"" << false;
        QTest::newRow("a model") << "#include \"project/CSaveOutputProgramGroup.h\"" << false;
    }

    void scanFindsWindowIncludes()
    {
        QFETCH(QString, line);
        QFETCH(bool, flagged);
        QTemporaryDir dir;
        const QString path = sampleFile(dir, line);
        QVERIFY(!path.isEmpty());
        QCOMPARE(!windowIncludesIn({path}, QStringLiteral(VELMORA_SOURCE_DIR)).isEmpty(), flagged);
    }

    // The wall and the panels stand below the window: what every view uses
    // is in viewbase/, and the window reaches down to them.
    void wallAndPanelsIncludeNoWindow()
    {
        const QDir root(QStringLiteral(VELMORA_SOURCE_DIR));
        QStringList files;
        for (const QString& folder : {QStringLiteral("wall"), QStringLiteral("panels"), QStringLiteral("viewbase")})
            files << sourcesIn(root.filePath(folder));
        // The two checks guard against a moved or renamed folder: sourcesIn() would return nothing
        // for it and the test would pass without having read a file.
        QVERIFY(files.contains(root.filePath(QStringLiteral("wall/CScreenItem.cpp"))));
        QVERIFY(files.contains(root.filePath(QStringLiteral("panels/CDlgCutButton.cpp"))));
        const QStringList found = windowIncludesIn(files, root.path());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // Below the window only the start (the entry point, the start dialog
    // and the opener) reaches the main window's header; the connection
    // dialogs get their link clients from the factory the wiring sets.
    void onlyTheStartIncludesTheWindowHeader()
    {
        const QDir root(QStringLiteral(VELMORA_SOURCE_DIR));
        // Paths relative to the source root, compared as whole strings with relativeFilePath(); a
        // file that moves has to be changed here too.
        const QStringList allowed = {QStringLiteral("project/main.cpp"), QStringLiteral("project/CDlgStartSet.cpp"),
                                     QStringLiteral("project/CProjectOpener.cpp")};
        QStringList files;
        for (const QString& folder : {QStringLiteral("link"), QStringLiteral("project"), QStringLiteral("viewbase"),
                                      QStringLiteral("wall"), QStringLiteral("panels")})
            files << sourcesIn(root.filePath(folder));
        QVERIFY(files.contains(root.filePath(QStringLiteral("project/CDlgNetControlSet.cpp"))));
        QStringList found;
        for (const QString& file : qAsConst(files)) {
            for (const QString& name : includesOf(file)) {
                // Compares the last component only, so the bare name and a path such as
                // "../mainwindow/CMainWindow.h" are both caught.
                if (QDir::cleanPath(name).split(QLatin1Char('/')).last() != QLatin1String("CMainWindow.h"))
                    continue;
                const QString relative = root.relativeFilePath(file);
                if (!allowed.contains(relative))
                    found << relative;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // The SQL scan, on a file of one snippet.
    void scanFindsSql_data()
    {
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("select") << "q.exec(QStringLiteral(\"SELECT a, b FROM T\"));" << true;
        // The line break between the two literals is a blank, so splitSource() joins them. Neither
        // half matches the pattern alone.
        QTest::newRow("select, joined literals") << "run(\"SELECT a, b \"\n    \"FROM T WHERE a = ?\");" << true;
        QTest::newRow("select max") << "exec(\"SELECT MAX(id) FROM T\");" << true;
        QTest::newRow("insert") << "run(db, \"INSERT INTO T (a) VALUES (?)\");" << true;
        QTest::newRow("update") << "run(db, \"UPDATE T SET a = ? WHERE b = ?\");" << true;
        QTest::newRow("delete") << "const char* s = \"DELETE FROM T WHERE 1=1\";" << true;
        QTest::newRow("create") << "exec(\"CREATE TABLE IF NOT EXISTS T (a VCHAR)\");" << true;
        QTest::newRow("drop") << "exec(\"DROP TABLE T\");" << true;
        QTest::newRow("pragma") << "exec(\"PRAGMA quick_check\");" << true;
        QTest::newRow("Qt's query class") << "void load(QSqlQuery* query);" << true;
        QTest::newRow("Qt's SQL header") << "#include <QSqlError>" << true;
        QTest::newRow("a store call") << "CInputStore::renameGroup(oldName, newName);" << false;
        QTest::newRow("in a comment") << "// SELECT a FROM T, then DELETE FROM T; QSqlQuery" << false;
        QTest::newRow("in a block comment") << "/* INSERT INTO T */ int x;" << false;
        QTest::newRow("words of a text") << "tr(\"Select the inputs to delete from the list\");" << false;
        // Guards the skipping of character literals in splitSource(): if the quote in '"' opened a
        // string, the statement after it would land in the code, where SQL text is not searched.
        QTest::newRow("after a quote character") << "if (c == '\"') run(\"DELETE FROM T\");" << true;
    }

    void scanFindsSql()
    {
        QFETCH(QString, snippet);
        QFETCH(bool, flagged);
        QTemporaryDir dir;
        const QString path = sampleFile(dir, snippet);
        QVERIFY(!path.isEmpty());
        const QStringList found = sqlIn({path});
        // True when the result agrees with the row: finds where flagged is true, none where it is
        // false. If a row fails with unexpected finds, the message shows them.
        QVERIFY2(found.isEmpty() != flagged, qPrintable(found.join(QStringLiteral("; "))));
    }

    // The SQL lives in the stores of the model layer: no view file holds a
    // statement or uses Qt's SQL classes.
    void viewsHoldNoSql()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        // Uses the build's list and not the view folders, because some views, such as
        // CDlgStartSet, lie in project/ beside the models.
        const QStringList views = facts.value(QStringLiteral("views_sources"));
        QVERIFY2(!views.isEmpty(), "no facts about the targets: " VELMORA_CORE_FACTS);
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
        QStringList files;
        for (const QString& file : views) {
            // Keeps the C++ files under the source root. Other entries a target can have, such as
            // forms, resources or files generated in a separate build folder, are passed over.
            if (file.startsWith(root) && (file.endsWith(QLatin1String(".cpp")) || file.endsWith(QLatin1String(".h"))))
                files << file;
        }
        QVERIFY(files.contains(QDir(root).filePath(QStringLiteral("mainwindow/CInputWidgetTree.cpp"))));
        QVERIFY(files.contains(QDir(root).filePath(QStringLiteral("project/CDlgStartSet.cpp"))));
        const QStringList found = sqlIn(files);
        // Each find gets its own line in the log; the failure message below carries only the
        // count.
        for (const QString& use : found)
            qWarning("SQL in a view: %s", qPrintable(use));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 SQL uses in view files").arg(found.size())));
    }

    // The string-connect scan, on a file of one snippet.
    void scanFindsStringConnects_data()
    {
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("connect") << "connect(b, SIGNAL(clicked()), this, SLOT(sl_ok()));" << true;
        QTest::newRow("signal to signal") << "connect(a, SIGNAL(done()), this, SIGNAL(finished()));" << true;
        QTest::newRow("slot alone") << "menu->addAction(text, this, SLOT(sl_add()));" << true;
        QTest::newRow("single shot") << "QTimer::singleShot(0, this, SLOT(sl_go()));" << true;
        QTest::newRow("disconnect, spaces") << "disconnect(s, SIGNAL (readyRead()), this, 0);" << true;
        QTest::newRow("slot as an argument") << "build(rows, SLOT(sl_upBtn()));" << true;
        QTest::newRow("functor") << "connect(b, &QPushButton::clicked, this, &CDlg::sl_ok);" << false;
        QTest::newRow("overload") << "connect(s, qOverload<int>(&QSpinBox::valueChanged), this, f);" << false;
        QTest::newRow("in a comment") << "// connect(b, SIGNAL(clicked()), this, SLOT(sl_ok()));" << false;
        QTest::newRow("in a block comment") << "/* SIGNAL(clicked()) */ int x;" << false;
        QTest::newRow("in a literal") << "qDebug() << \"SLOT(sl_ok())\";" << false;
        // The underscore in Q_SIGNAL is a word character, so there is no boundary before SIGNAL
        // and the name does not match.
        QTest::newRow("part of a name") << "Q_SIGNAL void mySLOT(int); void ASIGNAL();" << false;
    }

    void scanFindsStringConnects()
    {
        QFETCH(QString, snippet);
        QFETCH(bool, flagged);
        QTemporaryDir dir;
        const QString path = sampleFile(dir, snippet);
        QVERIFY(!path.isEmpty());
        const QStringList found = stringConnectsIn({path});
        QVERIFY2(found.isEmpty() != flagged, qPrintable(found.join(QStringLiteral("; "))));
    }

    // One way to connect: no source of the folders the build lists (tests
    // and tools included) uses SIGNAL() or SLOT().
    void noStringConnects()
    {
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
        const QStringList folders = buildFolders(root);
        // These folders must be among those read from CMakeLists.txt. If the build file were
        // written in a way the patterns no longer match, the scan would otherwise shrink without
        // notice.
        for (const char* folder : {"link", "project", "mainwindow", "wall", "panels", "tools", "tests", "bench"})
            QVERIFY2(folders.contains(QLatin1String(folder)), qPrintable(folders.join(QLatin1Char(' '))));
        QStringList files;
        for (const QString& folder : folders)
            files << sourcesIn(QDir(root).filePath(folder));
        // This file is scanned too. Its samples and patterns stand in literals and comments, which
        // splitSource() takes out of the code, so it does not report itself.
        QVERIFY(files.contains(QDir(root).filePath(QStringLiteral("tests/tst_layers.cpp"))));
        const QStringList found = stringConnectsIn(files);
        for (const QString& use : found)
            qWarning("string connect: %s", qPrintable(use));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 lines connect by strings").arg(found.size())));
    }

    void linkIncludesNothingAbove()
    {
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
        // Gives both the folders and the header names found in them, so "project/COutPutMgr.h" and
        // a bare "COutPutMgr.h" are reported alike.
        const QStringList found = includesInto(sourcesIn(QDir(root).filePath(QStringLiteral("link"))), kAboveLinks,
                                               headersIn(root, kAboveLinks));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // The models of project/ (the files of the links-and-models target)
    // include no view, neither ours nor Qt Widgets'; nor do the links.
    void modelsIncludeNoView()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        const QStringList models = facts.value(QStringLiteral("models_sources"));
        const QStringList views = facts.value(QStringLiteral("views_sources"));
        QVERIFY2(!models.isEmpty() && !views.isEmpty(), "no facts about the targets: " VELMORA_CORE_FACTS);
        const QString root = QStringLiteral(VELMORA_SOURCE_DIR);
        // Files of project/ are divided between the two targets. One known file from each side
        // shows that the lists were read and are not swapped.
        QVERIFY(models.contains(QDir(root).filePath(QStringLiteral("project/COutPutMgr.h"))));
        QVERIFY(views.contains(QDir(root).filePath(QStringLiteral("project/CDlgStartSet.h"))));

        QSet<QString> viewNames = viewHeaders(root);
        // The views in project/ are not in kViewFolders, and that folder cannot be added, since
        // the models live there as well. Their headers are therefore added one by one by name.
        for (const QString& file : views) {
            if (file.endsWith(QLatin1String(".h")))
                viewNames.insert(QFileInfo(file).fileName());
        }
        QStringList found = includesInto(models, kViewFolders, viewNames);
        const QStringList widgetDirs = dirsHolding(facts.value(QStringLiteral("qtwidgets_includes")),
                                                   QStringLiteral("QWidget"));
        // Without the folder, qtIncludesFrom() would find nothing for any file and the second half
        // of the test would be empty.
        QVERIFY2(!widgetDirs.isEmpty(), "Qt Widgets' include folder not found");
        found << qtIncludesFrom(models, widgetDirs);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    void modelsTargetLinksNoWidgets()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        QVERIFY2(facts.contains(QStringLiteral("models_sources")), "no facts about the targets: " VELMORA_CORE_FACTS);
        // Both lists count: the first is what the target itself links, the second what CMake
        // passes on to targets that link it. Libraries are checked against a list of allowed
        // names, so a new dependency fails until it is added to kModelLibraries.
        for (const QString& key :
             {QStringLiteral("models_link_libraries"), QStringLiteral("models_interface_link_libraries")}) {
            QVERIFY(!facts.value(key).isEmpty());
            for (const QString& lib : facts.value(key))
                QVERIFY2(kModelLibraries.contains(lib), qPrintable(key + QStringLiteral(": ") + lib));
        }
    }

    // The circle finder, on a few files of two folders.
    void circlesAreFound_data()
    {
        QTest::addColumn<QStringList>("files");  // "path: included, included"
        QTest::addColumn<QStringList>("circles");
        // The includes run in one direction only, from a/A to b/B, so no circle is expected.
        QTest::newRow("none") << QStringList{"a/A.cpp: a/A.h, b/B.h", "a/A.h:", "b/B.h:"} << QStringList{};
        // No single file is in a circle here. It appears only when source and header are taken as
        // one unit: A.cpp leads to b/B, and B.cpp leads back to a/A.
        QTest::newRow("through the source files")
            << QStringList{"a/A.cpp: a/A.h, b/B.h", "a/A.h:", "b/B.cpp: b/B.h, a/A.h", "b/B.h:"}
            << QStringList{"a/A b/B"};
        // "B.h" in a/A.cpp has to be resolved to a/B.h beside it. The edges are then a/A to a/B,
        // a/B to b/C and b/C to a/A, one circle of three units.
        QTest::newRow("bare name beside the file, three units")
            << QStringList{"a/A.cpp: B.h", "a/B.h: b/C.h", "b/C.cpp: a/A.h", "a/A.h:", "b/C.h:"}
            << QStringList{"a/A a/B b/C"};
    }

    void circlesAreFound()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, circles);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString& entry : files) {
            // Splits an entry such as "a/A.cpp: a/A.h, b/B.h" into the path before the colon and
            // the included names after it. "a/A.h:" has no names and becomes an empty file.
            const int colon = entry.indexOf(QLatin1Char(':'));
            const QString path = entry.left(colon);
            // Opening a file for writing does not create its folder, so the folder is made first.
            QDir(dir.path()).mkpath(QFileInfo(path).path());
            QFile file(dir.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const QString& name : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                file.write("#include \"" + name.trimmed().toUtf8() + "\"\n");
            paths << path;
        }
        QStringList found;
        for (const QStringList& circle : includeCircles(dir.path(), paths))
            found << circle.join(QLatin1Char(' '));
        QCOMPARE(found, circles);
    }

    // Circles of includes stay inside one layer.
    void noCircleSpansLayers()
    {
        const QMap<QString, QStringList> facts = coreTargetFacts();
        QVERIFY2(facts.contains(QStringLiteral("models_sources")), "no facts about the targets: " VELMORA_CORE_FACTS);
        const QDir root(QStringLiteral(VELMORA_SOURCE_DIR));
        // Both sets hold units, not files, relative to the source root, so that they can be
        // compared with the names that includeCircles() returns.
        QSet<QString> core, models;
        for (const QString& file : facts.value(QStringLiteral("sources")))
            core.insert(unitOf(root.relativeFilePath(file)));
        for (const QString& file : facts.value(QStringLiteral("models_sources")))
            models.insert(unitOf(root.relativeFilePath(file)));
        // The order of the tests matters: core units lie in link/ too, so they must be recognised
        // before the prefix makes the rest of link/ the links layer. Whatever is in neither set
        // counts as a view.
        auto layerOf = [&](const QString& unit) {
            if (core.contains(unit))
                return Layer::Core;
            if (unit.startsWith(QLatin1String("link/")))
                return Layer::Links;
            return models.contains(unit) ? Layer::Models : Layer::Views;
        };

        QStringList files;
        for (const QString& folder : QStringList{"link", "project", "mainwindow", "viewbase", "wall", "panels"}) {
            for (const QString& file : sourcesIn(root.filePath(folder)))
                files << root.relativeFilePath(file);
        }
        QStringList crossing;
        for (const QStringList& circle : includeCircles(root.path(), files)) {
            // A set of the layers met in this circle; more than one entry means that it crosses a
            // border. named carries the layer of each unit into the message, so the offending
            // include is easier to find.
            QSet<int> layers;
            QStringList named;
            for (const QString& unit : circle) {
                layers.insert(int(layerOf(unit)));
                named << unit + QLatin1Char('(') + layerName(layerOf(unit)) + QLatin1Char(')');
            }
            if (layers.size() > 1)
                crossing << named.join(QLatin1Char(' '));
        }
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(QStringLiteral("; "))));
    }

    // The project file's classes stand in no circle of includes: the lock
    // and the file checks below the connection, the stores and the import
    // above it.
    void projectFileClassesStandInNoCircle()
    {
        const QDir root(QStringLiteral(VELMORA_SOURCE_DIR));
        QStringList files;
        for (const QString& file : sourcesIn(root.filePath(QStringLiteral("project"))))
            files << root.relativeFilePath(file);
        // Units without an extension, in the form unitOf() gives. A renamed class has to be
        // renamed here, or it is no longer watched.
        const QStringList classes = {"project/CDataBaseProject", "project/CProjectFile", "project/CProjectLock",
                                     "project/CProjectImport", "project/CUnlockPassword",
                                     "project/CUnlockPasswordStore"};
        QStringList found;
        // The graph holds the files of project/ alone; an include that leads to another folder
        // adds no edge to it.
        for (const QStringList& circle : includeCircles(root.path(), files)) {
            for (const QString& unit : circle) {
                if (classes.contains(unit))
                    found << circle.join(QLatin1Char(' '));
            }
        }
        // A circle that holds two of the classes was added twice, once for each.
        found.removeDuplicates();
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
        // Full paths from the source root, not bare names: a core file that writes "CMacCode.h"
        // without its folder is reported.
        QSet<QString> coreNames;
        for (const QString& s : sources)
            coreNames.insert(root.relativeFilePath(s));
        QStringList qtCoreDirs;
        for (const QString& dir : facts.value(QStringLiteral("qtcore_includes"))) {
            // QMutex marks the folder of Qt Core, in the way QWidget marks that of Qt Widgets in
            // modelsIncludeNoView().
            if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("QMutex"))))
                qtCoreDirs << dir;
        }
        QVERIFY2(!qtCoreDirs.isEmpty(), "Qt Core's include folder not found");

        QStringList wrong;
        for (const QString& source : sources) {
            for (const QString& name : includesOf(source)) {
                bool ok = false;
                // The form of the name decides the rule. A leading Q must be found in Qt Core's
                // folder, a name with a dot must be a core file, and a name with neither, such as
                // <cstring>, is accepted. A C header written as <string.h> has a dot and is
                // therefore reported.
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
        // Here an empty list passes, unlike in modelsTargetLinksNoWidgets(), because linking
        // nothing at all would also keep the rule.
        for (const QString& key : {QStringLiteral("link_libraries"), QStringLiteral("interface_link_libraries")}) {
            for (const QString& lib : facts.value(key))
                QVERIFY2(lib == QLatin1String("Qt5::Core"), qPrintable(key + QStringLiteral(": ") + lib));
        }

        // Use the core, then look at what the process has loaded.
        g_nPorts = 16;
        CMacCodeKorvaNex code;
        unsigned char buf[kCommandBufferSize] = {};
        // Builds the command into buf and returns its length. Input 5 with outputs 12 and 13 gives
        // the eight bytes "5V12,13.", and the comparison reads just those len bytes.
        const int len = code.makeSwitchVideoCode(buf, 5, {12, 13});
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), len), QByteArray("5V12,13."));
        CReceiveRing ring;
        RecordingSink sink;
        // Several replies run together in one block, with no line breaks between them. The events
        // must come out in the same order: "05->012" gives "sw 5 12" with the leading zeros gone,
        // and "OFF->007" gives "sw 0 7", with OFF reported as input 0.
        const QByteArray replies("  V: 05->012In12.V1.xOFF->007");
        ring.appendToRing(replies.constData(), unsigned(replies.size()));
        ring.parseReplies(&sink);
        QCOMPARE(sink.events, QStringList({"sw 5 12", "in 12", "hb", "sw 0 7"}));

        QStringList loaded;
        dl_iterate_phdr(collectQtLibraries, &loaded);
        // If Qt Core were not seen, the walk or the name filter would have failed and the loop
        // below would check nothing. It also means that the test expects Qt as shared libraries.
        QVERIFY(!loaded.filter(QStringLiteral("libQt5Core")).isEmpty());
        for (const QString& lib : loaded) {
            // Qt Test is allowed because this executable needs it, not the core. Any other library
            // whose name starts with libQt, pulled in directly or through another one, fails here.
            QVERIFY2(lib.startsWith(QLatin1String("libQt5Core")) || lib.startsWith(QLatin1String("libQt5Test")),
                     qPrintable(lib));
        }
    }
};

// The guiless form creates a QCoreApplication, so the test needs no display and brings in neither
// Qt Gui nor Qt Widgets, which the check of the loaded libraries would reject.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
