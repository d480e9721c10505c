// The shipped UI text file and the text lookup.
#include "project/CModalSeam.h"
#include "project/globals.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

namespace {

// These names serve both as section names in the text file and as values of g_language. The
// per-language rows and checkKeys loop over this list, so a third language added here is checked
// by them at once, while sectionsHoldTheSameKeys names its two sections itself.
const QStringList kLanguages = {QStringLiteral("english"), QStringLiteral("chinese")};

// The macro has to expand to a string literal, because it is joined to the rest of the path at
// compile time. The same holds for the test data folder in dataPath.
QString shippedPath()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/resources/language.ini");
}

QString dataPath(const char* name)
{
    return QStringLiteral(VELMORA_TEST_DATA "/") + QLatin1String(name);
}

// Reads a file the way the program does.
struct LanguageFile
{
    // The codec is set in the constructor, before any text is read, because it decides how the
    // bytes of an INI file become characters. The Chinese values would come out wrong without it.
    explicit LanguageFile(const QString& path) : settings(path, QSettings::IniFormat)
    {
        settings.setIniCodec("gb2312");
    }
    // The keys come back relative to the section and without a leading slash, such as "file/quit",
    // so callers put a slash in front before they pass one to value(). Opening a group changes the
    // state of the settings object, which is why this method is not const and must close the group
    // again before value() is used.
    QStringList keysOf(const QString& language)
    {
        settings.beginGroup(language);
        QStringList keys = settings.allKeys();
        settings.endGroup();
        return keys;
    }
    // The section and the key are simply joined, so the key must bring its own slash: "english"
    // and "/file/quit" give "english/file/quit". A key without the slash would name another entry
    // and read as an invalid, empty value.
    QVariant value(const QString& language, const QString& key) const
    {
        return settings.value(language + key);
    }
    QSettings settings;
};

// The literal keys of uiText("...") and uiText(QStringLiteral("...")) calls.
// A key built at run time ("/x" + name) is not a literal argument and is left out.
QStringList keysCalledIn(const QString& source)
{
    // The closing parenthesis must follow the literal directly, and that is what leaves out a call
    // such as uiText("/button/" + name). Group 1 holds a bare literal and group 2 one wrapped in a
    // string macro or constructor. A literal that contains a backslash does not match.
    static const QRegularExpression call(QStringLiteral(
        R"re(\buiText\s*\(\s*(?:"([^"\\]*)"|(?:QStringLiteral|QLatin1String|QString)\s*\(\s*"([^"\\]*)"\s*\))\s*\))re"));
    QStringList keys;
    auto it = call.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The start offset is -1 when a group took no part in the match. Testing it instead of the
        // text keeps an empty key, as in uiText(""), which checkKeys then reports because it lacks
        // the slash.
        keys << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return keys;
}

// A source file with its comments blanked out (line breaks kept) and the
// string literals it holds, each with its line.
struct ScannedSource
{
    // Each character of the source gives exactly one character here, a blank for comment text, so
    // offsets and line numbers still fit the original. String literals stay in place, since
    // keysCalledIn reads the keys from them.
    QString code;
    // The first part is the line on which the literal opens, counted from 1. The second is the
    // text between the quotes as it is spelled in the source, with escapes left undecoded.
    // Character literals are not listed.
    QList<QPair<int, QString>> literals;
};

// Walks the source once, and at each position takes a whole comment, raw string or quoted literal,
// or else a single character. Because a literal is consumed in one go, comment marks inside it are
// not seen as a comment, and quotes inside a comment open no literal. Input that ends inside a
// comment or literal is read up to its end.
ScannedSource scanSource(const QString& source)
{
    ScannedSource out;
    out.code.reserve(source.size());
    int line = 1;
    const int n = source.size();
    for (int i = 0; i < n;) {
        const QChar c = source.at(i);
        // The null character stands in after the last position, so a slash or an R at the very end
        // is treated as ordinary code without reading past the string.
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            // Stops in front of the line break and leaves it to the general case below, which
            // copies it and counts the line.
            while (i < n && source.at(i) != QLatin1Char('\n')) {
                out.code += QLatin1Char(' ');
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i) {
                const bool br = source.at(i) == QLatin1Char('\n');
                out.code += br ? QLatin1Char('\n') : QLatin1Char(' ');
                line += br ? 1 : 0;
            }
            continue;
        }
        // A raw string: R"delimiter( ... )delimiter".
        const QChar before = i > 0 ? source.at(i - 1) : QChar();
        // An R that ends an identifier does not start a raw string: in BAR"x" the character before
        // it is A, so the quote is handled as a normal one. The encoding prefixes u8R, uR, UR and
        // LR end in one of the listed characters before the R and are let through.
        const bool prefix = before.isNull() || !(before.isLetterOrNumber() || before == QLatin1Char('_'))
            || QStringLiteral("u8UL").contains(before);
        if (c == QLatin1Char('R') && next == QLatin1Char('"') && prefix) {
            // What stands between the quote and the first parenthesis is the delimiter, and the
            // string ends only where the same delimiter returns. For R"re(x)re" the delimiter is
            // re, the closing mark is )re" and the body is x. With an empty delimiter the mark is
            // just )" and single quotes or slashes in the body have no effect.
            const int open = source.indexOf(QLatin1Char('('), i + 2);
            if (open > 0) {
                const QString close = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
                const int end = source.indexOf(close, open + 1);
                const int stop = end < 0 ? n : end + close.size();
                const QString body = source.mid(open + 1, (end < 0 ? n : end) - open - 1);
                // The literal is stored before its line breaks are added to the counter, so it
                // carries the line on which it opens and not the one on which it ends.
                out.literals.append({line, body});
                const QString whole = source.mid(i, stop - i);
                out.code += whole;
                line += whole.count(QLatin1Char('\n'));
                i = stop;
                continue;
            }
        }
        // Character literals take the same path as strings, so that '"' does not open a string
        // which would swallow the code behind it. Only double-quoted texts are added to the list.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int start = i;
            QString body;
            ++i;
            // An unpaired quote ends at the line break, so it can spoil no more than the rest of
            // its own line. The break itself is left for the general case to count.
            while (i < n && source.at(i) != c && source.at(i) != QLatin1Char('\n')) {
                // A backslash is taken together with the character behind it, so an escaped quote
                // does not end the literal. The text a\"b is therefore stored with its backslash.
                if (source.at(i) == QLatin1Char('\\') && i + 1 < n) {
                    body += source.mid(i, 2);
                    i += 2;
                    continue;
                }
                body += source.at(i++);
            }
            if (i < n && source.at(i) == c)
                ++i;
            if (c == QLatin1Char('"'))
                out.literals.append({line, body});
            out.code += source.mid(start, i - start);
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        out.code += c;
        ++i;
    }
    return out;
}

// Chinese characters, CJK punctuation and full-width forms.
bool hasChinese(const QString& text)
{
    // The ranges also cover punctuation, so a text holding nothing but the full-width colon U+FF1A
    // counts as Chinese here. ownMessagesAreChineseInChinese asks for a real character and uses a
    // narrower test.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 0x3000 && u <= 0x303f) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef);
    });
}

// The program's own sources, as paths.
QStringList programSources()
{
    QStringList paths;
    for (const char* dir : {"link", "project", "mainwindow", "wall", "panels", "viewbase"}) {
        QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    // The directory iterator promises no order, so the paths are sorted to make failure lists come
    // out the same on each run.
    paths.sort();
    return paths;
}

// Keys that are missing or empty in one of the languages, as readable lines.
QStringList checkKeys(LanguageFile& file, const QStringList& keys, const QString& where)
{
    QStringList problems;
    for (const QString& key : keys) {
        // Such a key is reported once and then skipped. Looking it up would build a wrong path and
        // add a misleading "missing" line for each language.
        if (!key.startsWith(QLatin1Char('/'))) {
            problems << QStringLiteral("%1: key \"%2\" does not begin with a slash").arg(where, key);
            continue;
        }
        for (const QString& language : kLanguages) {
            // An absent key and an empty value both convert to an empty string, so one test covers
            // them. A key missing from both languages gives two lines.
            if (file.value(language, key).toString().isEmpty())
                problems << QStringLiteral("%1: \"%2\" is missing or empty in [%3]").arg(where, key, language);
        }
    }
    return problems;
}

}  // namespace

// The tests share the program's globals g_settings and g_language, and there is no init() to reset
// them between tests. Each test that calls uiText therefore first loads a file or clears the
// settings itself. Qt Test runs the slots in the order declared here and takes the rows for a test
// from the slot of the same name with _data added.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    // the shipped file
    void shippedFileIsGb2312();
    void shippedDefaultNamesASection();
    void sectionsHoldTheSameKeys();
    void everyValueIsOneText_data();
    void everyValueIsOneText();
    void keysCalledByTheCodeExist();
    void noOwnTextIsHardCoded();
    void noChineseTextOutsideTheTextFile();
    void boxesSpeakTheLanguage_data();
    void boxesSpeakTheLanguage();
    void ownMessagesAreChineseInChinese();
    void ownMessagesAreShownWhole();
    void listedKeysExist();
    void lockAndUnlockCaptionsDiffer_data();
    void lockAndUnlockCaptionsDiffer();
    void chineseWeekdaysMatchTheDayNames();

    // the scanner behind keysCalledByTheCodeExist
    void scannerFindsLiteralKeys_data();
    void scannerFindsLiteralKeys();
    void scannerSkipsComments_data();
    void scannerSkipsComments();

    // the lookup
    void defaultSectionPicksTheLanguage();
    void lookup_data();
    void lookup();
    void emptyTexts_data();
    void emptyTexts();
    void noSettingsGivesEmptyText();
    void longTextsAreBounded_data();
    void longTextsAreBounded();
    void unreadableFileIsReportedAtStart_data();
    void unreadableFileIsReportedAtStart();
};

void TestLanguage::cleanupTestCase()
{
    // Releases whatever the last test left loaded. The pointer is cleared with it, so nothing can
    // reach the deleted object afterwards.
    delete g_settings;
    g_settings = nullptr;
}

void TestLanguage::shippedFileIsGb2312()
{
    QFile file(shippedPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(shippedPath()));
    const QByteArray raw = file.readAll();
    // A file of plain ASCII is valid in both encodings and would make the decoding checks below
    // say nothing, so at least one high byte is required first. The cast matters where char is
    // signed: the byte 0xCD would be -51 there and fail the comparison.
    QVERIFY2(std::any_of(raw.cbegin(), raw.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
             "no Chinese text in the file");

    QTextCodec::ConverterState gbState;
    QTextCodec::codecForName("gb2312")->toUnicode(raw.constData(), raw.size(), &gbState);
    QCOMPARE(gbState.invalidChars, 0);

    // Saved as UTF-8 by mistake, the Chinese texts would read as garbage.
    QTextCodec::ConverterState utf8State;
    // GB2312 text rarely forms valid UTF-8. The character 退 is stored as CD CB: CD announces a
    // two-byte sequence in UTF-8, but CB is not a continuation byte, so the decoder counts it as
    // invalid.
    QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &utf8State);
    QVERIFY2(utf8State.invalidChars > 0, "the file looks like UTF-8, not GB2312");

    LanguageFile ini(shippedPath());
    // Clean decoding does not yet prove that the right characters come out, so one known text is
    // compared as well, read through QSettings.
    QCOMPARE(ini.value(QStringLiteral("chinese"), QStringLiteral("/file/quit")).toString(), QString::fromUtf8(u8"退出"));
}

void TestLanguage::shippedDefaultNamesASection()
{
    LanguageFile ini(shippedPath());
    QCOMPARE(ini.settings.status(), QSettings::NoError);
    const QString language = ini.settings.value(QStringLiteral("/default/language")).toString();
    QVERIFY2(kLanguages.contains(language), qPrintable(language));
    // QSettings does not tell an absent section from an empty one, as both simply have no keys.
    // Asking for keys makes sure that the default language really has texts.
    QVERIFY(!ini.keysOf(language).isEmpty());
}

void TestLanguage::sectionsHoldTheSameKeys()
{
    LanguageFile ini(shippedPath());
    const QStringList englishKeys = ini.keysOf(QStringLiteral("english"));
    const QStringList chineseKeys = ini.keysOf(QStringLiteral("chinese"));
    QVERIFY(!englishKeys.isEmpty());
    const QSet<QString> english(englishKeys.cbegin(), englishKeys.cend());
    const QSet<QString> chinese(chineseKeys.cbegin(), chineseKeys.cend());
    // The difference is taken in both directions, since each one alone misses keys that only the
    // other section has. Sets have no fixed order, so the results are sorted before they are
    // printed.
    QStringList onlyEnglish = (english - chinese).values();
    QStringList onlyChinese = (chinese - english).values();
    onlyEnglish.sort();
    onlyChinese.sort();
    QVERIFY2(onlyEnglish.isEmpty(), qPrintable("only in [english]: " + onlyEnglish.join(QStringLiteral(", "))));
    QVERIFY2(onlyChinese.isEmpty(), qPrintable("only in [chinese]: " + onlyChinese.join(QStringLiteral(", "))));
}

void TestLanguage::everyValueIsOneText_data()
{
    QTest::addColumn<QString>("language");
    for (const QString& language : kLanguages)
        QTest::newRow(qPrintable(language)) << language;
}

void TestLanguage::everyValueIsOneText()
{
    // An unquoted comma makes QSettings read a list, which converts to an empty text.
    QFETCH(QString, language);
    LanguageFile ini(shippedPath());
    QStringList problems;
    for (const QString& key : ini.keysOf(language)) {
        const QVariant value = ini.value(language, QLatin1Char('/') + key);
        // The type is tested before the text, because a value that was split at a comma would
        // otherwise be reported as empty. A line such as exit_info=Save, then exit? reads as a
        // list of two parts, and the quoted form reads as one string.
        if (value.type() != QVariant::String)
            problems << QStringLiteral("%1 reads as %2").arg(key, QLatin1String(value.typeName()));
        else if (value.toString().trimmed().isEmpty())
            problems << QStringLiteral("%1 is empty").arg(key);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLanguage::keysCalledByTheCodeExist()
{
    LanguageFile ini(shippedPath());
    QStringList problems;
    int calls = 0;
    for (const QString& path : programSources()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // The scanner runs first, so a key that is named only in a comment is not demanded from
        // the text file. Its list of literals is not needed here.
        const QStringList keys = keysCalledIn(scanSource(QString::fromUtf8(file.readAll())).code);
        calls += keys.size();
        problems += checkKeys(ini, keys, QDir(QStringLiteral(VELMORA_SOURCE_DIR)).relativeFilePath(path));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Without any call the loop has checked nothing and the test would pass in silence, so a note
    // is printed. It is not treated as a failure.
    if (calls == 0)
        qInfo("no uiText call with a literal key in the sources yet");
}

// Texts of our own are looked up, so that each language has them: no
// tr() or translate() of a literal English text remains. The exceptions are
// fixed texts of the program itself and the note that the UI text file
// cannot be read, which that file cannot hold.
void TestLanguage::noOwnTextIsHardCoded()
{
    // Matches tr(...) and translate(...) whose arguments are literals alone. A first argument made
    // of letters and followed by a comma is taken as the context and dropped. The group then spans
    // one or more adjacent literals, which the compiler would join too.
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(?:tr|translate)\s*\(\s*(?:"[A-Za-z]+"\s*,\s*)?((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    const QStringList fixed = {"Save Program", "Set Text", "Bold", "Italic", "Underline"};
    QStringList found;
    for (const QString& path : programSources()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString source = scanSource(QString::fromUtf8(file.readAll())).code;
        auto calls = call.globalMatch(source);
        while (calls.hasNext()) {
            const QRegularExpressionMatch m = calls.next();
            QString text;
            auto parts = literal.globalMatch(m.captured(1));
            // Adjacent literals are put together before they are compared, so tr("Save "
            // "Program") gives "Save Program" and is found in the fixed list.
            while (parts.hasNext())
                text += parts.next().captured(1);
            // A text counts as English when it has at least one Latin letter and nothing outside
            // ASCII. Bare symbols and numbers are passed over, and Chinese literals are the
            // subject of noChineseTextOutsideTheTextFile.
            const bool english = text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
                && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
            if (!english || fixed.contains(text) || text.startsWith(QLatin1String("The UI text file")))
                continue;
            found << QDir(QStringLiteral(VELMORA_SOURCE_DIR)).relativeFilePath(path) + QStringLiteral(": ") + text;
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// A Chinese text in the sources is one the program fixes whatever the
// language (the card dialogs' labels, the changeover tree, a few notes);
// every other text of our own is looked up. Comments do not count.
void TestLanguage::noChineseTextOutsideTheTextFile()
{
    // Entries must equal the literal exactly, including leading blanks and the width of the colon.
    // The scanner does not decode escapes, so a line break in a source literal is listed here as a
    // backslash followed by n.
    static const QStringList fixed = {
        // the display-setting dialog
        "  亮  度:", "  对比度:", "  饱和度:", "  相  位:", "  时  钟:", "水平位置:", "垂直位置:", "  音  量:",
        "设置", "名 称:", "分 辨 率:", "端 口:", "  模  式:", "微调设置", "菜单选择", "确  认", "退  出",
        "CV 模式", "YC 模式", "VGA模式", "PYbPr模式",
        // the output resolution dialog
        "端口名：", "端口号：", "分辨率：", "确定", "取消", "应用",
        // the changeover tree and its naming dialog
        "切换关系", "新建切换关系", "删除", "修改名字", "保存当前切换关系", "是否确认更新当前数据!", "请输入新的名字",
        // the partition and group naming dialogs, the partition tree
        "分区端口:", "分区名字已经存在。\\n你不能再使用这个分区名字", "分組名称:", "编辑子项!!",
        // the wall's notes and the text dialog
        "提示对话框", "输出端口设置不能超过十个!", "机器不支持这么多的输出端口,请重现配置输出画面", "自定义",
        // the change-password dialog's success, the tiles' font
        "密码修改成功", "宋体",
    };
    QStringList found;
    for (const QString& path : programSources()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const ScannedSource scanned = scanSource(QString::fromUtf8(file.readAll()));
        // This goes through every string literal in the file and not just arguments of some call.
        // Adjacent literals are separate entries in the list, so each piece is compared on its
        // own.
        for (const auto& literal : scanned.literals) {
            if (hasChinese(literal.second) && !fixed.contains(literal.second))
                found << QStringLiteral("%1:%2: \"%3\"")
                             .arg(QDir(QStringLiteral(VELMORA_SOURCE_DIR)).relativeFilePath(path))
                             .arg(literal.first)
                             .arg(literal.second);
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The program's message boxes and text questions, shown for real: their
// keys carry the texts of the chosen language, never Qt's English words in
// the Chinese interface.
void TestLanguage::boxesSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("kind");  // CModalSeam::Kind
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("keys");
    for (const QString& language : kLanguages) {
        // newRow returns a reference to a row that cannot be copied, and a lambda with a deduced
        // return type would drop the reference. It hands back the address instead, which the
        // callers dereference to stream their columns.
        const auto row = [&language](const char* name) {
            return &QTest::newRow(qPrintable(language + QStringLiteral(", ") + QLatin1String(name)));
        };
        *row("warning, OK") << language << int(CModalSeam::Warning) << int(QMessageBox::Ok)
                            << QStringList{"/box_ok"};
        *row("question, Yes and No") << language << int(CModalSeam::Question) << int(QMessageBox::Yes | QMessageBox::No)
                                     << QStringList{"/box_yes", "/box_no"};
        *row("information, OK and Cancel") << language << int(CModalSeam::Information)
                                           << int(QMessageBox::Ok | QMessageBox::Cancel)
                                           << QStringList{"/box_ok", "/box_cancel"};
        *row("plain, Yes") << language << int(CModalSeam::Plain) << int(QMessageBox::Yes) << QStringList{"/box_yes"};
        *row("text question") << language << int(CModalSeam::Text) << 0 << QStringList{"/box_ok", "/box_cancel"};
    }
}

void TestLanguage::boxesSpeakTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(QStringList, keys);
    QVERIFY(loadLanguage(shippedPath()));
    // Set after loadLanguage, which chooses g_language from the file's default section and would
    // overwrite it. The expected texts below are looked up with this value too, so it also has to
    // stand before them.
    g_language = language;
    // With a handler in place the seam would hand the request to it, so it is cleared to have a
    // real box on the screen.
    CModalSeam::setHandler(nullptr);
    QStringList expected;
    for (const QString& key : keys) {
        expected << uiText(key);
        QVERIFY2(!expected.last().isEmpty(), qPrintable(key));
        if (language == QLatin1String("chinese"))
            QVERIFY2(hasChinese(expected.last()), qPrintable(key));
    }

    QStringList shown;
    bool seen = false;
    // The calls below block until the box is closed, so the inspection is queued beforehand and
    // runs inside the box's own event loop. If no modal window is up at that moment, seen stays
    // false and the test fails.
    QTimer::singleShot(0, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        seen = true;
        for (QPushButton* key : box->findChildren<QPushButton*>())
            if (key->isVisibleTo(box))
                shown << key->text();
        // A box without a button for Escape ignores the key and stays open. done(0) then ends it,
        // since the blocking call would otherwise not return and the test would hang.
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible())
            static_cast<QDialog*>(box)->done(0);
    });
    if (kind == CModalSeam::Text)
        CModalSeam::getText(nullptr, QStringLiteral("Title"), QStringLiteral("Label"));
    else if (kind == CModalSeam::Warning)
        CModalSeam::warning(nullptr, QString(), QStringLiteral("Text"), QMessageBox::StandardButtons(buttons));
    else if (kind == CModalSeam::Question)
        CModalSeam::question(nullptr, QString(), QStringLiteral("Text"), QMessageBox::StandardButtons(buttons));
    else if (kind == CModalSeam::Plain)
        CModalSeam::plain(nullptr, QString(), QStringLiteral("Text"), QMessageBox::StandardButtons(buttons));
    else
        CModalSeam::information(nullptr, QString(), QStringLiteral("Text"), QMessageBox::StandardButtons(buttons));
    QVERIFY(seen);
    // The order of the buttons depends on the platform's style, so both lists are sorted and only
    // their contents are compared.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
}

// The messages of our own read as Chinese in the Chinese section.
void TestLanguage::ownMessagesAreChineseInChinese()
{
    LanguageFile ini(shippedPath());
    // The pattern can be anchored at the start because keysOf returns keys without a leading
    // slash. The key added below it lacks the msg_ prefix and has to be named by hand.
    QStringList keys = ini.keysOf(QStringLiteral("chinese")).filter(QRegularExpression(QStringLiteral("^msg_")));
    keys << QStringLiteral("bytes_not_shown");
    // An empty selection would let the loop pass without testing anything, so a minimum number of
    // messages is required.
    QVERIFY(keys.size() > 80);
    QStringList english;
    for (const QString& key : keys) {
        const QString text = ini.value(QStringLiteral("chinese"), QLatin1Char('/') + key).toString();
        if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            english << key + QStringLiteral("=") + text;
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
}

// Every message of our own reaches its box whole in both languages: the
// bound on texts read from the file leaves each as the file holds it.
void TestLanguage::ownMessagesAreShownWhole()
{
    LanguageFile ini(shippedPath());
    QVERIFY(loadLanguage(shippedPath()));
    const QString before = g_language;
    QStringList cut;
    int messages = 0;
    for (const QString& language : kLanguages) {
        g_language = language;
        for (const QString& key : ini.keysOf(language).filter(QRegularExpression(QStringLiteral("^msg_")))) {
            ++messages;
            // The text is read directly through QSettings, without the bound that uiText applies.
            // Any difference between the two means that the lookup has changed or shortened the
            // message.
            const QString whole = ini.value(language, QLatin1Char('/') + key).toString();
            if (uiText(QLatin1Char('/') + key) != whole)
                cut << QStringLiteral("%1/%2 (%3 characters)").arg(language, key).arg(whole.size());
        }
    }
    // The language is put back before the checks, because a failing check returns from the
    // function at once and would leave the other language set.
    g_language = before;
    // Messages are counted once per language, so more than 160 over two languages corresponds to
    // the more than 80 that ownMessagesAreChineseInChinese asks of one.
    QVERIFY(messages > 160);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestLanguage::listedKeysExist()
{
    QFile list(dataPath("ui_keys.txt"));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    QStringList keys;
    while (!list.atEnd()) {
        // The list holds one key per line, and blank lines are skipped. keysCalledIn leaves out
        // keys built at run time, so such a key is checked here when the list names it.
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (!line.isEmpty())
            keys << line;
    }
    QVERIFY(!keys.isEmpty());
    LanguageFile ini(shippedPath());
    const QStringList problems = checkKeys(ini, keys, QStringLiteral("ui_keys.txt"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLanguage::lockAndUnlockCaptionsDiffer_data()
{
    everyValueIsOneText_data();
}

void TestLanguage::lockAndUnlockCaptionsDiffer()
{
    // The lock button tells lock from unlock by its caption alone.
    QFETCH(QString, language);
    LanguageFile ini(shippedPath());
    const QString lock = ini.value(language, QStringLiteral("/button/lock")).toString();
    const QString unlock = ini.value(language, QStringLiteral("/button/unlock")).toString();
    QVERIFY(!lock.isEmpty());
    QVERIFY(lock != unlock);
}

void TestLanguage::chineseWeekdaysMatchTheDayNames()
{
    // The console marks today's button when its text is the last character of the day's name.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    // QLocale numbers the days from 1 for Monday to 7 for Sunday, so the array starts with Monday
    // and is read at day - 1. For day 1 the long name is 星期一 and its last character 一 must be the
    // text of /monday.
    const char* keys[] = {"/monday", "/tuesday", "/wednesday", "/thursday", "/friday", "/saturday", "/sunday"};
    LanguageFile ini(shippedPath());
    for (int day = 1; day <= 7; ++day) {
        const QString name = locale.dayName(day, QLocale::LongFormat);
        QCOMPARE(ini.value(QStringLiteral("chinese"), QLatin1String(keys[day - 1])).toString(), name.right(1));
    }
}

void TestLanguage::scannerFindsLiteralKeys_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("plain literal") << R"src(setWindowTitle(uiText("/wintitle_exit"));)src" << QStringList{"/wintitle_exit"};
    QTest::newRow("nested key, spaces") << R"src(menu->addAction(uiText( "/file/quit" ));)src" << QStringList{"/file/quit"};
    // Parentheses inside the literal must not end the match, as the key here contains a pair of
    // its own.
    QTest::newRow("QStringLiteral") << R"src(uiText(QStringLiteral("/button/serial(a)")))src" << QStringList{"/button/serial(a)"};
    QTest::newRow("two calls on a line") << R"src(box(uiText("/lock_note"), uiText("/lock_success"));)src"
                                         << QStringList{"/lock_note", "/lock_success"};
    QTest::newRow("key without slash") << R"src(uiText("wintitle_exit"))src" << QStringList{"wintitle_exit"};
    QTest::newRow("key built at run time") << R"src(uiText("/button/" + name))src" << QStringList{};
    QTest::newRow("declaration") << "QString uiText(const QString& key);" << QStringList{};
    QTest::newRow("other function") << R"src(myUiText("/x"))src" << QStringList{};
}

void TestLanguage::scannerFindsLiteralKeys()
{
    QFETCH(QString, source);
    QFETCH(QStringList, keys);
    // The source goes to keysCalledIn directly, without scanSource, so these rows test the pattern
    // alone. scannerSkipsComments covers the two working together.
    QCOMPARE(keysCalledIn(source), keys);
}

// What the source scanner takes as literals, and that comments are blanked
// out of the code (a key named in a comment is no call).
void TestLanguage::scannerSkipsComments_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("literals");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("line comment") << "// \"中文\" uiText(\"/old\")\nf(uiText(\"/new\"));" << QStringList{"/new"}
                                  << QStringList{"/new"} << QList<int>{2};
    QTest::newRow("block comment over lines") << "/* uiText(\"/old\")\n \"中文\" */\ng(\"a\");" << QStringList{"a"}
                                              << QStringList{} << QList<int>{3};
    QTest::newRow("comment marks in a string") << "f(\"//x\", \"/*y\"); g(\"b\"); // \"c\""
                                               << QStringList{"//x", "/*y", "b"} << QStringList{}
                                               << QList<int>{1, 1, 1};
    QTest::newRow("escaped quote") << "f(\"a\\\"b\"); /* \"c\" */" << QStringList{"a\\\"b"} << QStringList{}
                                   << QList<int>{1};
    QTest::newRow("quote as a character") << "c = '\"'; f(\"中文\");" << QStringList{"中文"} << QStringList{}
                                          << QList<int>{1};
    QTest::newRow("raw string") << "f(R\"(a \"b\" // c)\"); g(\"d\");" << QStringList{"a \"b\" // c", "d"}
                                << QStringList{} << QList<int>{1, 1};
    QTest::newRow("comment in code between calls") << "uiText(\"/a\") /* uiText(\"/b\") */ uiText(\"/c\")"
                                                    << QStringList{"/a", "/c"} << QStringList{"/a", "/c"}
                                                    << QList<int>{1, 1};
}

void TestLanguage::scannerSkipsComments()
{
    QFETCH(QString, source);
    QFETCH(QStringList, literals);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, lines);
    const ScannedSource scanned = scanSource(source);
    QStringList texts;
    QList<int> at;
    for (const auto& literal : scanned.literals) {
        at << literal.first;
        texts << literal.second;
    }
    QCOMPARE(texts, literals);
    QCOMPARE(at, lines);
    QCOMPARE(keysCalledIn(scanned.code), keys);
    // Blanking must not lose or add a line break, or line numbers in the remaining code would no
    // longer fit the source.
    QCOMPARE(scanned.code.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
}

void TestLanguage::defaultSectionPicksTheLanguage()
{
    loadLanguage(dataPath("lang_fixture.ini"));
    QCOMPARE(g_language, QStringLiteral("english"));
    QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QStringLiteral("Exit"));
}

void TestLanguage::lookup_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const QString en = QStringLiteral("english");
    const QString zh = QStringLiteral("chinese");
    QTest::newRow("top-level key") << en << "/wintitle_exit" << "Exit";
    QTest::newRow("nested key") << en << "/file/program_save_as" << "Save Project As";
    QTest::newRow("quoted comma") << en << "/exit_info" << "Save, then exit?";
    QTest::newRow("chinese top-level key") << zh << "/wintitle_exit" << QString::fromUtf8(u8"退出");
    QTest::newRow("chinese nested key") << zh << "/file/program_save_as" << QString::fromUtf8(u8"项目另存为");
    QTest::newRow("chinese quoted comma") << zh << "/exit_info" << QString::fromUtf8(u8"保存, 然后退出？");
    // From here on the rows expect an empty text: for a key that does not exist, for a name that
    // is only the front part of other keys, and for a key that the chosen section lacks. The
    // lookup does not turn to another language in that case.
    QTest::newRow("missing key") << en << "/no_such_key" << "";
    QTest::newRow("missing nested key") << en << "/file/no_such_key" << "";
    QTest::newRow("group, not a key") << en << "/file" << "";
    QTest::newRow("key of the other section") << en << "/lock_note" << "";
    QTest::newRow("no fallback to english") << zh << "/english_only" << "";
}

void TestLanguage::lookup()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, text);
    loadLanguage(dataPath("lang_fixture.ini"));
    // Loading the file sets the language from its default section, so the row's language has to be
    // set afterwards.
    g_language = language;
    QCOMPARE(uiText(key), text);
}

void TestLanguage::emptyTexts_data()
{
    QTest::addColumn<QByteArray>("content");  // null: no file at all
    QTest::addColumn<QString>("language");
    QTest::newRow("missing file") << QByteArray() << "chinese";
    // A byte array made from "" is empty but not null, and that is how this row asks for a file of
    // zero bytes while the row before it asks for none.
    QTest::newRow("empty file") << QByteArray("") << "chinese";
    QTest::newRow("no default section, no chinese section")
        << QByteArray("[english]\nwintitle_exit=Exit\nfile\\program_save_as=Save As\n") << "chinese";
    // The named language is taken over although the file has no such section. The lookups then
    // come back empty and do not use the english texts.
    QTest::newRow("default names an absent section")
        << QByteArray("[default]\nlanguage=french\n\n[english]\nwintitle_exit=Exit\nfile\\program_save_as=Save As\n") << "french";
}

void TestLanguage::emptyTexts()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    // The file object lives in this block alone, so its destructor writes out and closes the file
    // before loadLanguage reads it.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    loadLanguage(path);
    QCOMPARE(g_language, language);
    QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QString());
    QCOMPARE(uiText(QStringLiteral("/file/program_save_as")), QString());
    // Looking texts up never writes the file.
    delete g_settings;
    g_settings = nullptr;
    // QSettings writes pending changes when it is destroyed, so the check comes after the delete.
    // In the "missing file" row there must still be no file at the path.
    QCOMPARE(QFile::exists(path), !content.isNull());
}

void TestLanguage::noSettingsGivesEmptyText()
{
    delete g_settings;
    g_settings = nullptr;
    // A usable language is set on purpose, so that the empty text can come only from the missing
    // settings object.
    g_language = QStringLiteral("english");
    QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QString());
}

// A text longer than a caption could need is cut where it is read; a
// language name that long is not taken, so no lookup carries it.
void TestLanguage::longTextsAreBounded_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("usedLanguage");
    QTest::addColumn<QString>("shown");
    const QByteArray longText(64 * 1024, 'x');
    const QByteArray caption("wintitle_exit");
    const QByteArray message("msg_file_held");
    QTest::newRow("64 KB text") << QByteArray("english") << caption << longText << "english"
                                << QString(kMaxUiTextLength, QLatin1Char('x'));
    QTest::newRow("text at the bound") << QByteArray("english") << caption << longText.left(kMaxUiTextLength)
                                       << "english" << QString(kMaxUiTextLength, QLatin1Char('x'));
    // The bound depends on the key: wintitle_exit is cut at kMaxUiTextLength and msg_file_held at
    // kMaxUiMessageLength. The next row, one character over the caption bound, comes through whole
    // and so shows that messages have the larger one.
    QTest::newRow("64 KB message") << QByteArray("english") << message << longText << "english"
                                   << QString(kMaxUiMessageLength, QLatin1Char('x'));
    QTest::newRow("message longer than a caption") << QByteArray("english") << message
                                                   << longText.left(kMaxUiTextLength + 1) << "english"
                                                   << QString(kMaxUiTextLength + 1, QLatin1Char('x'));
    // The overlong name is refused and chinese is used in its place, so the text comes from the
    // [chinese] section that the test adds to each file. The row after it shows that a name of
    // exactly the permitted length is still accepted.
    QTest::newRow("5 MB language name") << QByteArray(5 * 1024 * 1024, 'e') << caption << QByteArray("Exit")
                                        << "chinese" << QString::fromUtf8(u8"退出");
    QTest::newRow("name at the bound") << QByteArray(kMaxLanguageNameLength, 'e') << caption << QByteArray("Exit")
                                       << QString(kMaxLanguageNameLength, QLatin1Char('e')) << "Exit";
}

void TestLanguage::longTextsAreBounded()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    QFETCH(QString, usedLanguage);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // GB2312 for the chinese text, as the shipped file.
    file.write("[default]\nlanguage=" + language + "\n\n[" + language + "]\n" + key + "=" + text
               + "\n\n[chinese]\n" + key + "=\xCD\xCB\xB3\xF6\n");
    // Closing writes the buffered bytes to disk. The file object lives until the end of the
    // function, so without this loadLanguage could read an incomplete file.
    file.close();
    // The warning is expected only when the name is refused. It must be announced before the load,
    // and Qt Test fails the test if an announced message does not appear, so this also proves that
    // the warning is given.
    if (usedLanguage != QString::fromLatin1(language))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names a language of")));
    QVERIFY(loadLanguage(path));
    QCOMPARE(g_language, usedLanguage);
    QCOMPARE(uiText(QLatin1Char('/') + QString::fromLatin1(key)), shown);
}

void TestLanguage::unreadableFileIsReportedAtStart_data()
{
    QTest::addColumn<QString>("what");  // what lies at the file's path
    QTest::addColumn<bool>("reported");
    QTest::newRow("the texts") << "copy" << false;
    QTest::newRow("nothing") << "" << true;
    // A folder at the path exists but cannot be read as a file, so a mere test for existence would
    // not notice this case.
    QTest::newRow("a folder") << "folder" << true;
}

void TestLanguage::unreadableFileIsReportedAtStart()
{
    QFETCH(QString, what);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    if (what == QLatin1String("copy"))
        QVERIFY(QFile::copy(dataPath("lang_fixture.ini"), path));
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    QList<CModalSeam::Request> asked;
    // The handler records the requests and answers them with a default value, so no box opens and
    // waits for a click.
    CModalSeam::setHandler([&asked](const CModalSeam::Request& r) {
        asked << r;
        return CModalSeam::Answer();
    });
    initLanguage(path);
    // The handler holds a reference to the local list, so it is removed before the first check
    // that can leave the function early. Left in place, it would refer to a list that no longer
    // exists.
    CModalSeam::setHandler(nullptr);
    QCOMPARE(asked.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(asked[0].kind, CModalSeam::Warning);
        // The message is expected to show the path in the platform's own spelling, with
        // backslashes on Windows, so the path is converted in the same way before the search.
        QVERIFY2(asked[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(asked[0].text));
        QVERIFY(!asked[0].title.isEmpty());
        QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QString());  // the program runs on
    } else {
        QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QStringLiteral("Exit"));
    }
}

// The tests open real widgets, so they need the QApplication that this macro creates when the
// widgets module is in use. The .moc include below it is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
