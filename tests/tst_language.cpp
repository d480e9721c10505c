// The shipped UI text file and the text lookup.
#include "project/CModalSeam.h"
#include "project/globals.h"

#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

const QStringList kLanguages = {QStringLiteral("english"), QStringLiteral("chinese")};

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
    explicit LanguageFile(const QString& path) : settings(path, QSettings::IniFormat)
    {
        settings.setIniCodec("gb2312");
    }
    QStringList keysOf(const QString& language)
    {
        settings.beginGroup(language);
        QStringList keys = settings.allKeys();
        settings.endGroup();
        return keys;
    }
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
    static const QRegularExpression call(QStringLiteral(
        R"re(\buiText\s*\(\s*(?:"([^"\\]*)"|(?:QStringLiteral|QLatin1String|QString)\s*\(\s*"([^"\\]*)"\s*\))\s*\))re"));
    QStringList keys;
    auto it = call.globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        keys << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return keys;
}

// Keys that are missing or empty in one of the languages, as readable lines.
QStringList checkKeys(LanguageFile& file, const QStringList& keys, const QString& where)
{
    QStringList problems;
    for (const QString& key : keys) {
        if (!key.startsWith(QLatin1Char('/'))) {
            problems << QStringLiteral("%1: key \"%2\" does not begin with a slash").arg(where, key);
            continue;
        }
        for (const QString& language : kLanguages) {
            if (file.value(language, key).toString().isEmpty())
                problems << QStringLiteral("%1: \"%2\" is missing or empty in [%3]").arg(where, key, language);
        }
    }
    return problems;
}

}  // namespace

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
    void ownMessagesAreChineseInChinese();
    void listedKeysExist();
    void lockAndUnlockCaptionsDiffer_data();
    void lockAndUnlockCaptionsDiffer();
    void chineseWeekdaysMatchTheDayNames();

    // the scanner behind keysCalledByTheCodeExist
    void scannerFindsLiteralKeys_data();
    void scannerFindsLiteralKeys();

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
    delete g_settings;
    g_settings = nullptr;
}

void TestLanguage::shippedFileIsGb2312()
{
    QFile file(shippedPath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(shippedPath()));
    const QByteArray raw = file.readAll();
    QVERIFY2(std::any_of(raw.cbegin(), raw.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
             "no Chinese text in the file");

    QTextCodec::ConverterState gbState;
    QTextCodec::codecForName("gb2312")->toUnicode(raw.constData(), raw.size(), &gbState);
    QCOMPARE(gbState.invalidChars, 0);

    // Saved as UTF-8 by mistake, the Chinese texts would read as garbage.
    QTextCodec::ConverterState utf8State;
    QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &utf8State);
    QVERIFY2(utf8State.invalidChars > 0, "the file looks like UTF-8, not GB2312");

    LanguageFile ini(shippedPath());
    QCOMPARE(ini.value(QStringLiteral("chinese"), QStringLiteral("/file/quit")).toString(), QString::fromUtf8(u8"退出"));
}

void TestLanguage::shippedDefaultNamesASection()
{
    LanguageFile ini(shippedPath());
    QCOMPARE(ini.settings.status(), QSettings::NoError);
    const QString language = ini.settings.value(QStringLiteral("/default/language")).toString();
    QVERIFY2(kLanguages.contains(language), qPrintable(language));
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
    for (const char* dir : {"link", "project", "mainwindow", "wall", "panels"}) {
        QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(dir), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QStringList keys = keysCalledIn(QString::fromUtf8(file.readAll()));
            calls += keys.size();
            problems += checkKeys(ini, keys, QDir(QStringLiteral(VELMORA_SOURCE_DIR)).relativeFilePath(path));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    if (calls == 0)
        qInfo("no uiText call with a literal key in the sources yet");
}

// Texts of our own are looked up, so that each language has them: no
// tr() or translate() of a literal English text remains. The exceptions are
// fixed texts of the program itself and the note that the UI text file
// cannot be read, which that file cannot hold.
void TestLanguage::noOwnTextIsHardCoded()
{
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(?:tr|translate)\s*\(\s*(?:"[A-Za-z]+"\s*,\s*)?((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    const QStringList fixed = {"Save Program", "Set Text", "Bold", "Italic", "Underline"};
    QStringList found;
    for (const char* dir : {"link", "project", "mainwindow", "wall", "panels"}) {
        QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/") + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            auto calls = call.globalMatch(source);
            while (calls.hasNext()) {
                const QRegularExpressionMatch m = calls.next();
                QString text;
                auto parts = literal.globalMatch(m.captured(1));
                while (parts.hasNext())
                    text += parts.next().captured(1);
                const bool english = text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
                    && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
                if (!english || fixed.contains(text) || text.startsWith(QLatin1String("The UI text file")))
                    continue;
                found << QDir(QStringLiteral(VELMORA_SOURCE_DIR)).relativeFilePath(path) + QStringLiteral(": ") + text;
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The messages of our own read as Chinese in the Chinese section.
void TestLanguage::ownMessagesAreChineseInChinese()
{
    LanguageFile ini(shippedPath());
    QStringList keys = ini.keysOf(QStringLiteral("chinese")).filter(QRegularExpression(QStringLiteral("^msg_")));
    keys << QStringLiteral("bytes_not_shown");
    QVERIFY(keys.size() > 80);
    QStringList english;
    for (const QString& key : keys) {
        const QString text = ini.value(QStringLiteral("chinese"), QLatin1Char('/') + key).toString();
        if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            english << key + QStringLiteral("=") + text;
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
}

void TestLanguage::listedKeysExist()
{
    QFile list(dataPath("ui_keys.txt"));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    QStringList keys;
    while (!list.atEnd()) {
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
    QCOMPARE(keysCalledIn(source), keys);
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
    g_language = language;
    QCOMPARE(uiText(key), text);
}

void TestLanguage::emptyTexts_data()
{
    QTest::addColumn<QByteArray>("content");  // null: no file at all
    QTest::addColumn<QString>("language");
    QTest::newRow("missing file") << QByteArray() << "chinese";
    QTest::newRow("empty file") << QByteArray("") << "chinese";
    QTest::newRow("no default section, no chinese section")
        << QByteArray("[english]\nwintitle_exit=Exit\nfile\\program_save_as=Save As\n") << "chinese";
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
    QCOMPARE(QFile::exists(path), !content.isNull());
}

void TestLanguage::noSettingsGivesEmptyText()
{
    delete g_settings;
    g_settings = nullptr;
    g_language = QStringLiteral("english");
    QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QString());
}

// A text longer than a caption could need is cut where it is read; a
// language name that long is not taken, so no lookup carries it.
void TestLanguage::longTextsAreBounded_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("usedLanguage");
    QTest::addColumn<QString>("shown");
    const QByteArray longText(64 * 1024, 'x');
    QTest::newRow("64 KB text") << QByteArray("english") << longText << "english"
                                << QString(kMaxUiTextLength, QLatin1Char('x'));
    QTest::newRow("text at the bound") << QByteArray("english") << longText.left(kMaxUiTextLength) << "english"
                                       << QString(kMaxUiTextLength, QLatin1Char('x'));
    QTest::newRow("5 MB language name") << QByteArray(5 * 1024 * 1024, 'e') << QByteArray("Exit") << "chinese"
                                        << QString::fromUtf8(u8"退出");
    QTest::newRow("name at the bound") << QByteArray(kMaxLanguageNameLength, 'e') << QByteArray("Exit")
                                       << QString(kMaxLanguageNameLength, QLatin1Char('e')) << "Exit";
}

void TestLanguage::longTextsAreBounded()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, text);
    QFETCH(QString, usedLanguage);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // GB2312 for the chinese text, as the shipped file.
    file.write("[default]\nlanguage=" + language + "\n\n[" + language + "]\nwintitle_exit=" + text
               + "\n\n[chinese]\nwintitle_exit=\xCD\xCB\xB3\xF6\n");
    file.close();
    if (usedLanguage != QString::fromLatin1(language))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names a language of")));
    QVERIFY(loadLanguage(path));
    QCOMPARE(g_language, usedLanguage);
    QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), shown);
}

void TestLanguage::unreadableFileIsReportedAtStart_data()
{
    QTest::addColumn<QString>("what");  // what lies at the file's path
    QTest::addColumn<bool>("reported");
    QTest::newRow("the texts") << "copy" << false;
    QTest::newRow("nothing") << "" << true;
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
    CModalSeam::setHandler([&asked](const CModalSeam::Request& r) {
        asked << r;
        return CModalSeam::Answer();
    });
    initLanguage(path);
    CModalSeam::setHandler(nullptr);
    QCOMPARE(asked.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(asked[0].kind, CModalSeam::Warning);
        QVERIFY2(asked[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(asked[0].text));
        QVERIFY(!asked[0].title.isEmpty());
        QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QString());  // the program runs on
    } else {
        QCOMPARE(uiText(QStringLiteral("/wintitle_exit")), QStringLiteral("Exit"));
    }
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
