// The project database: schema as stored, the default unlock-password row,
// bound values, nesting of instances on the shared connection, failures.
#include "project/CChangoverStore.h"
#include "project/CDataBaseProject.h"
#include "panels/CDlgDebugTool.h"
#include "project/CModalSeam.h"
#include "project/CProjectRows.h"
#include "project/CUnlockPassword.h"
#include "project/CUnlockPasswordStore.h"
#include "TestSupport.h"
#include "project/globals.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QPasswordDigestor>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <cstdio>

// Rows read on the connection's own handle, and through the driver's query
// where its SQLite is not the one linked here.
namespace {
void projectRowsPaths()
{
    QTest::addColumn<int>("shares");
    QTest::newRow("on the handle") << 1;
    QTest::newRow("through the driver") << 0;
}

// Takes the path of the row projectRowsPaths made.
void takeProjectRowsPath()
{
    QFETCH(int, shares);
    CDataBaseProject::setDriverSharesSQLite(shares);
}
}  // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void useSettings(const QString& text)
    {
        QFile f(QDir(g_appDir).filePath(QStringLiteral("velmora.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

private slots:
    void initTestCase()
    {
        useFastPasswordHashes();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(useAppFolder(m_dir->path()));
        g_dbPath = m_dir->filePath(QStringLiteral("project.db"));
    }

    void cleanup()
    {
        CDataBaseProject::setDriverSharesSQLite(-1);
        QCOMPARE(CDataBaseProject::liveCount(), 0);
        g_dbPath.clear();
        m_dir.reset();
    }

    // --- schema ---

    void schema_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");  // name type primary-key
        auto row = [](const char* table, QStringList cols) { QTest::newRow(table) << table << cols; };
        row("CInputSignal", {"cis_ID INTERGER 1", "cis_RootItem VCHAR 0"});
        row("CInputSignalItem", {"cisi_Item VCHAR 1", "cisi_RootItem VCHAR 0", "cisi_Port INTERGER 0"});
        row("CSaveProject", {"csp_Item VCHAR 1", "csp_NumIn INTERGER 0", "csp_ListID VCHAR 0", "csp_Color VCHAR 0",
                             "csp_Type INTERGER 0"});
        row("CModelGroup", {"cmg_ID INTERGER 1", "cmg_CcoItem VCHAR 0", "cmg_CspItem VCHAR 0"});
        row("COutputFrames", {"cof_ID INTERGER 1", "cof_Row INTERGER 0", "cof_Column INTERGER 0"});
        row("CMachineType", {"cmt_ID INTERGER 1", "cmt_MachineType VCHAR 0"});
        row("CUnlockPassword", {"cup_ID INTERGER 1", "cup_pwd VCHAR 0"});
        row("CSavedCode", {"csc_ID INTERGER 1", "csc_SendCode VCHAR 0"});
        row("CExerciseData", {"ced_ID INTERGER 1", "ced_Name VCHAR 0", "ced_Scale INTERGER 0"});
        row("CSceneData", {"csd_ID INTERGER 1", "csd_ModeName VCHAR 0", "csd_Name VCHAR 0", "csd_Row INTERGER 0",
                           "csd_Column INTERGER 0", "csd_nPort INTERGER 0", "csd_nIn INTERGER 0", "csd_Color VCHAR 0",
                           "csd_Width INTERGER 0", "csd_Height INTERGER 0", "csd_Rx VCHAR 0", "csd_Ry VCHAR 0",
                           "csd_Font VCHAR 0", "csd_UFlag BOOLEAN 0"});
        row("CMonitorData", {"cmd_ID INTERGER 1", "cmd_ModeName VCHAR 0", "cmd_Name VCHAR 0", "cmd_nPort INTERGER 0",
                             "cmd_Patition VCHAR 0", "cmd_Color VCHAR 0", "cmd_Width INTERGER 0",
                             "cmd_Height INTERGER 0", "cmd_Rx VCHAR 0", "cmd_Ry VCHAR 0", "cmd_Font VCHAR 0",
                             "cmd_UFlag BOOLEAN 0", "cmd_Linkage INTERGER 0", "cmd_LinkageFlag BOOLEAN 0",
                             "cmd_ZoneName  0"});
        row("CPatitionData", {"cpd_ID INTERGER 1", "cpd_ModeName VCHAR 0", "cpd_Item VCHAR 0", "cpd_NumIn VCHAR 0",
                              "cpd_ListID VCHAR 0", "cpd_Color VCHAR 0", "cpd_Type VCHAR 0"});
    }

    void schema()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        CDataBaseProject db(g_dbPath);
        QStringList found;
        QVERIFY(db.m_pQuery->exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (db.m_pQuery->next())
            found << QStringLiteral("%1 %2 %3")
                         .arg(db.m_pQuery->value(1).toString(), db.m_pQuery->value(2).toString(),
                              db.m_pQuery->value(5).toString());
        QCOMPARE(found, columns);
    }

    void exactlyTwelveTables()
    {
        QCOMPARE(sqlRows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                 QStringList({"CExerciseData", "CInputSignal", "CInputSignalItem", "CMachineType", "CModelGroup",
                              "CMonitorData", "COutputFrames", "CPatitionData", "CSaveProject", "CSavedCode",
                              "CSceneData", "CUnlockPassword"}));
        // The keys are no row-id aliases: rows without a key get NULL, twice.
        {
            CDataBaseProject db(g_dbPath);
            for (const char* name : {"first", "second"}) {
                db.m_pQuery->prepare("INSERT INTO CInputSignal (cis_RootItem) VALUES (?)");
                db.m_pQuery->addBindValue(QString::fromLatin1(name));
                QVERIFY2(db.m_pQuery->exec(), qPrintable(db.m_pQuery->lastError().text()));
            }
        }
        QCOMPARE(sqlRows("SELECT cis_ID, cis_RootItem FROM CInputSignal"),
                 QStringList({"NULL|first", "NULL|second"}));
    }

    void existingTablesKept()
    {
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (4, 'x')"));
        }
        CDataBaseProject again(g_dbPath);
        QCOMPARE(sqlRows(again, "SELECT csc_ID, csc_SendCode FROM CSavedCode"), QStringList{"4|x"});
    }

    // --- unlock password ---

    // The row gets the count of a new hash (shippedIterationCount checks
    // that count).
    void defaultPasswordRowIsHashed()
    {
        { CDataBaseProject db(g_dbPath); }
        const QStringList all = sqlRows("SELECT cup_ID, cup_pwd FROM CUnlockPassword");
        QCOMPARE(all.size(), 1);
        const QString stored = storedPassword();
        QVERIFY(!stored.contains(QLatin1String("907382")));
        const QRegularExpression form(QStringLiteral("^pbkdf2-sha256\\$(\\d+)\\$([0-9a-f]{32})\\$([0-9a-f]{64})$"));
        const QRegularExpressionMatch m = form.match(stored);
        QVERIFY2(m.hasMatch(), qPrintable(stored));
        QCOMPARE(m.captured(1).toInt(), CUnlockPassword::iterations());
        bool rewrite = true;
        QVERIFY(CUnlockPassword::verify(QStringLiteral("907382"), stored, &rewrite));
        QVERIFY(!rewrite);
        QVERIFY(!CUnlockPassword::verify(QStringLiteral("907383"), stored));

        // Later instances neither add a row nor hash again.
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(sqlRows("SELECT cup_pwd FROM CUnlockPassword"), QStringList{stored});
    }

    void otherPasswordRowKept()
    {
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec("UPDATE CUnlockPassword SET cup_pwd = 'legacy'"));
        }
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(sqlRows("SELECT cup_ID, cup_pwd FROM CUnlockPassword"), QStringList{"1|legacy"});
    }

    void verify_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("rewrite");

        // Below the count of a new hash is weak.
        const QString hashed = CUnlockPassword::hash(QStringLiteral("s3cret"));
        const int few = CUnlockPassword::iterations() / 2;
        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        const QByteArray weak = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "s3cret", salt, few, 32);
        const QString weakHash = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                     .arg(few)
                                     .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(weak.toHex()));

        // Above it (a file made with a stronger count) is kept as it is.
        const int more = CUnlockPassword::iterations() * 2;
        const QByteArray strong = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "s3cret", salt, more, 32);
        const QString strongHash = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                       .arg(more)
                                       .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(strong.toHex()));

        QTest::newRow("hash, right") << hashed << "s3cret" << true << false;
        QTest::newRow("more iterations, right") << strongHash << "s3cret" << true << false;
        QTest::newRow("more iterations, wrong") << strongHash << "s3creT" << false << false;
        QTest::newRow("hash, wrong") << hashed << "s3cres" << false << false;
        QTest::newRow("hash, empty password") << hashed << "" << false << false;
        QTest::newRow("plain legacy, right") << "907382" << "907382" << true << true;
        QTest::newRow("plain legacy, wrong") << "907382" << "90738" << false << false;
        QTest::newRow("plain legacy, longer") << "907382" << "9073820" << false << false;
        QTest::newRow("few iterations, right") << weakHash << "s3cret" << true << true;
        QTest::newRow("few iterations, wrong") << weakHash << "s3creT" << false << false;
        QTest::newRow("malformed count") << "pbkdf2-sha256$x$00$00" << "" << false << false;
        QTest::newRow("missing parts") << "pbkdf2-sha256$100000$00" << "" << false << false;
        QTest::newRow("huge count") << "pbkdf2-sha256$2000000000$00$00" << "" << false << false;
    }

    void verify()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QFETCH(bool, rewrite);
        bool flag = !rewrite;
        QCOMPARE(CUnlockPassword::verify(password, stored, &flag), ok);
        QCOMPARE(flag, rewrite);
    }

    void hashesAreSalted()
    {
        const QString a = CUnlockPassword::hash(QStringLiteral("same"));
        const QString b = CUnlockPassword::hash(QStringLiteral("same"));
        QVERIFY(a != b);
        QVERIFY(CUnlockPassword::verify(QStringLiteral("same"), a));
        QVERIFY(CUnlockPassword::verify(QStringLiteral("same"), b));
        // A count below the floor is raised to it.
        QVERIFY(CUnlockPassword::hash(QStringLiteral("x"), 2)
                    .startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kTestHashIterations)));
    }

    // A fresh hash gets the shipped count; the fewer iterations the tests ask
    // for change only new hashes and the floor, and a stored hash verifies
    // with its own count either way. One hash and one check at the shipped
    // count: the verify of a fast hash under the shipped floor shows that
    // the count comes from the stored text.
    void shippedIterationCount()
    {
        const QString pw = QStringLiteral("Ic7-pass");
        const QString fast = CUnlockPassword::hash(pw);
        QVERIFY2(fast.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kTestHashIterations)), qPrintable(fast));
        {
            ShippedPasswordHashes shipped;
            QCOMPARE(CUnlockPassword::iterations(), 120000);
            const QString full = CUnlockPassword::hash(pw);
            QVERIFY2(full.startsWith(QLatin1String("pbkdf2-sha256$120000$")), qPrintable(full));
            bool rewrite = true;
            QVERIFY(CUnlockPassword::verify(pw, full, &rewrite));
            QVERIFY(!rewrite);
            // A fast hash is weak for the program.
            QVERIFY(CUnlockPassword::verify(pw, fast, &rewrite));
            QVERIFY(rewrite);
            QVERIFY(!CUnlockPassword::verify(QStringLiteral("Ic7-pasS"), fast));
        }
        QCOMPARE(CUnlockPassword::iterations(), kTestHashIterations);
        bool rewrite = true;
        QVERIFY(CUnlockPassword::verify(pw, fast, &rewrite));
        QVERIFY(!rewrite);
        QVERIFY(!CUnlockPassword::verify(QStringLiteral("Ic7-pasS"), fast));
    }

    // A stored iteration count is trusted only up to a few times the shipped
    // one; a larger one is refused as malformed, before any computing.
    void iterationCountIsCapped()
    {
        // Well formed, with a count above the cap; computing it would take
        // seconds, so the text is made up rather than hashed.
        const QString pw = QStringLiteral("It5-pass");
        const int over = CUnlockPassword::kIterations * 5;
        const QString heavy = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                  .arg(over)
                                  .arg(QString(32, QLatin1Char('a')), QString(64, QLatin1Char('b')));
        QVERIFY(!CUnlockPassword::isVerifiable(heavy));
        QVERIFY(!CUnlockPassword::verify(pw, heavy));
        // A count ten thousand times too high is refused the same way.
        QString huge = heavy;
        huge.replace(QStringLiteral("$%1$").arg(over), QStringLiteral("$1200000000$"));
        QVERIFY(!CUnlockPassword::isVerifiable(huge));
        QVERIFY(!CUnlockPassword::verify(pw, huge));
        // The same text with the cap's count is one to compute: only the count is refused.
        QString capped = heavy;
        capped.replace(QStringLiteral("$%1$").arg(over), QStringLiteral("$%1$").arg(CUnlockPassword::kMaxIterations));
        QVERIFY(CUnlockPassword::isVerifiable(capped));
    }

    // A stored value crafted to cost is refused before any derivation:
    // unlock checks on it derive nothing (what is left is reading the row),
    // while one on a hash at the cap derives once. Counted, not timed.
    void craftedStoredValueCostsNoDerivation_data()
    {
        QTest::addColumn<QString>("stored");
        const int cap = CUnlockPassword::kMaxIterations;
        const QString salt(2 * CUnlockPassword::kSaltBytes, QLatin1Char('a'));
        const QString hash(2 * CUnlockPassword::kHashBytes, QLatin1Char('b'));
        QTest::newRow("cap count, 64-byte hash")
            << QStringLiteral("pbkdf2-sha256$%1$%2$%3").arg(cap).arg(salt, hash + hash);
        QTest::newRow("20 MB salt") << QStringLiteral("pbkdf2-sha256$1$%1$%2").arg(QString(20 << 20, QLatin1Char('a')), hash);
        QTest::newRow("40 MB malformed") << QStringLiteral("pbkdf2-sha256$") + QString(40 << 20, QLatin1Char('$'));
        QTest::newRow("40 MB plain value") << QString(40 << 20, QLatin1Char('7'));
    }

    void craftedStoredValueCostsNoDerivation()
    {
        QFETCH(QString, stored);
        auto store = [](const QString& value) {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->prepare(QStringLiteral("INSERT OR REPLACE INTO CUnlockPassword VALUES (1, ?)")));
            db.m_pQuery->addBindValue(value);
            QVERIFY(db.m_pQuery->exec());
            db.m_pQuery->finish();
        };
        store(stored);
        const int derivations = CUnlockPassword::derivationCount();
        for (int i = 0; i < 3; ++i)
            QVERIFY(!CUnlockPasswordStore::checkProjectPassword(QStringLiteral("Cr4-entry")));
        QCOMPARE(CUnlockPassword::derivationCount(), derivations);
        QCOMPARE(storedPassword().size(), stored.size());  // left in the file as it was

        // The count sees a derivation where one is made.
        store(CUnlockPassword::hash(QStringLiteral("Cr4-other"), CUnlockPassword::kMaxIterations));
        const int atCap = CUnlockPassword::derivationCount();
        QVERIFY(!CUnlockPasswordStore::checkProjectPassword(QStringLiteral("Cr4-entry")));
        QCOMPARE(CUnlockPassword::derivationCount(), atCap + 1);
        QVERIFY(!CUnlockPassword::isVerifiable(stored));
    }

    void noSettingsNoDefaultRow_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("text");
        QTest::newRow("no file") << false << QString();
        QTest::newRow("no key") << true << QStringLiteral("[security]\nother=1\n");
        QTest::newRow("empty value") << true << QStringLiteral("[security]\ndefault_unlock_password=\n");
    }

    void noSettingsNoDefaultRow()
    {
        QFETCH(bool, fileThere);
        QFETCH(QString, text);
        if (fileThere)
            useSettings(text);
        else
            QVERIFY(QFile::remove(QDir(g_appDir).filePath(QStringLiteral("velmora.ini"))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no default unlock password"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("gets no unlock-password row"));
        bool found = true;
        CDataBaseProject db(g_dbPath);
        QCOMPARE(sqlRows(db, "SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"0"});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no default unlock password"));
        QVERIFY(CUnlockPassword::defaultPassword(&found).isEmpty());
        QVERIFY(!found);
    }

    // At start a missing settings file (or key) is told in a message, not
    // only on the debug output.
    void missingSettingsAreReported_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        QTest::newRow("shipped file") << true << QString() << false;
        QTest::newRow("no file") << false << QString() << true;
        QTest::newRow("no key") << true << QStringLiteral("[security]\nother=1\n") << true;
        QTest::newRow("empty value") << true << QStringLiteral("[security]\ndefault_unlock_password=\n") << true;
    }

    void missingSettingsAreReported()
    {
        loadShippedLanguage();  // the message's text
        QFETCH(bool, fileThere);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        if (!fileThere)
            QVERIFY(QFile::remove(CUnlockPassword::settingsPath()));
        else if (!text.isEmpty())
            useSettings(text);
        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            return CModalSeam::Answer();
        });
        if (reported)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no default unlock password"));
        QCOMPARE(CUnlockPassword::reportMissingDefault(nullptr), !reported);
        CModalSeam::setHandler({});
        QCOMPARE(asked.size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(asked[0].kind, CModalSeam::Warning);
            QVERIFY(asked[0].text.contains(QDir::toNativeSeparators(CUnlockPassword::settingsPath())));
            QVERIFY(!asked[0].text.contains(QStringLiteral("907382")));
        }
    }

    // No password set (no row, or an empty value): nothing matches it, the
    // empty entry included.
    void noPasswordMatchesNothing_data()
    {
        QTest::addColumn<QString>("row");  // SQL that leaves the table so
        QTest::newRow("no row") << QString();
        QTest::newRow("empty value") << QStringLiteral("INSERT INTO CUnlockPassword VALUES (1, '')");
        QTest::newRow("NULL value") << QStringLiteral("INSERT INTO CUnlockPassword VALUES (1, NULL)");
    }

    void noPasswordMatchesNothing()
    {
        QFETCH(QString, row);
        QVERIFY(QFile::remove(CUnlockPassword::settingsPath()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no default unlock password"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("gets no unlock-password row"));
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec(QStringLiteral("DELETE FROM CUnlockPassword")));
            if (!row.isEmpty())
                QVERIFY(db.m_pQuery->exec(row));
        }
        QVERIFY(!CUnlockPasswordStore::isProjectPasswordSet());
        QVERIFY(!CUnlockPasswordStore::checkProjectPassword(QString()));
        QVERIFY(!CUnlockPasswordStore::checkProjectPassword(QStringLiteral("x")));
        QVERIFY(!CUnlockPassword::verify(QString(), QString()));
        QVERIFY(!CUnlockPassword::verify(QString(), CUnlockPassword::hash(QString())));
        // Nothing was written either.
        QCOMPARE(sqlRows(QStringLiteral("SELECT COUNT(*) FROM CUnlockPassword")),
                 QStringList{row.isEmpty() ? "0" : "1"});

        // An empty password cannot be set; a real one is stored as row 1.
        QVERIFY(!CUnlockPasswordStore::setProjectPassword(QString()));
        QVERIFY(CUnlockPasswordStore::setProjectPassword(QStringLiteral("Np1-first")));
        QVERIFY(CUnlockPasswordStore::isProjectPasswordSet());
        QCOMPARE(sqlRows(QStringLiteral("SELECT cup_ID FROM CUnlockPassword")), QStringList{"1"});
        QVERIFY(CUnlockPasswordStore::checkProjectPassword(QStringLiteral("Np1-first")));
    }

    // --- the class's own queries ---

    void machineType_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table") << QStringList() << QString();
        QTest::newRow("one row") << QStringList{"KORVA-NEX3232"} << "KORVA-NEX3232";
        QTest::newRow("two rows: the last") << QStringList{"KORVA-NEX0808", "KORVA-NEX1616"} << "KORVA-NEX1616";
    }

    void machineType()
    {
        QFETCH(QStringList, models);
        QFETCH(QString, expected);
        CDataBaseProject db(g_dbPath);
        int id = 1;
        for (const QString& m : models) {
            db.m_pQuery->prepare("INSERT INTO CMachineType (cmt_ID, cmt_MachineType) VALUES (?, ?)");
            db.m_pQuery->addBindValue(id++);
            db.m_pQuery->addBindValue(m);
            QVERIFY(db.m_pQuery->exec());
        }
        QCOMPARE(db.getMachineType(), expected);
    }

    void recordMachineTypeOnlyWhenEmpty()
    {
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.recordMachineType(QStringLiteral("KORVA-NEX7272")));
        QVERIFY(db.recordMachineType(QStringLiteral("KORVA-NEX0808")));
        QCOMPARE(sqlRows(db, "SELECT cmt_ID, cmt_MachineType FROM CMachineType"), QStringList{"1|KORVA-NEX7272"});
    }

    void valuesAreBound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << "O'Brien's wall";
        QTest::newRow("statement") << "x'); DROP TABLE CMachineType; --";
        QTest::newRow("keywords") << "SELECT * FROM CUnlockPassword WHERE 1=1 OR ''=''";
        QTest::newRow("double quote and backslash") << "\"a\\b\"; DELETE FROM CSavedCode;";
        QTest::newRow("placeholders") << "? :name @p $1";
        QTest::newRow("non-Latin") << QString::fromUtf8("模式一；'");
    }

    void valuesAreBound()
    {
        QFETCH(QString, name);
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.recordMachineType(name));
        }
        CDataBaseProject db(g_dbPath);
        QCOMPARE(db.getMachineType(), name);
        QCOMPARE(sqlRows(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"12"});
        QCOMPARE(sqlRows(db, "SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"1"});
    }

    void inputTreeLoadSeesGroups()
    {
        CDataBaseProject db(g_dbPath);
        QVERIFY(!db.loadInputTreeFromDb(db.m_pQuery));
        QVERIFY(db.m_pQuery->exec("INSERT INTO CInputSignal (cis_ID, cis_RootItem) VALUES (1, 'g')"));
        QVERIFY(db.loadInputTreeFromDb(db.m_pQuery));
        QVERIFY(!db.loadInputTreeFromDb(nullptr));
    }

    // --- nesting ---

    void innerInstanceEndsOuter()
    {
        CDataBaseProject outer(g_dbPath);
        QVERIFY(outer.isOpen());
        QVERIFY(outer.transaction());
        QVERIFY(outer.m_pQuery->exec("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (1, 'outer')"));
        {
            CDataBaseProject inner(g_dbPath);
            QCOMPARE(CDataBaseProject::liveCount(), 2);
            QVERIFY(outer.isStale());
            QVERIFY(inner.isOpen());
            // What the outer wrote before the inner opened is kept.
            QCOMPARE(sqlRows(inner, "SELECT csc_SendCode FROM CSavedCode"), QStringList{"outer"});
        }
        QCOMPARE(CDataBaseProject::liveCount(), 1);
        QVERIFY(outer.isStale());
        QVERIFY(!outer.isOpen());

        // Any further statement on the outer instance is refused, loudly.
        const int refused = CDataBaseProject::refusedStatementCount();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("nesting rule broken.*INSERT INTO CSavedCode"));
        QVERIFY(!outer.m_pQuery->exec("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (2, 'late')"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nesting rule broken.*SELECT cmt_ID"));
        QCOMPARE(outer.getMachineType(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nesting rule broken.*COMMIT"));
        QVERIFY(!outer.commit());
        QCOMPARE(CDataBaseProject::refusedStatementCount(), refused + 3);
    }

    void outerEndAfterInnerIsHarmless()
    {
        {
            CDataBaseProject outer(g_dbPath);
            { CDataBaseProject inner(g_dbPath); }
        }
        // The next instance opens and works normally.
        CDataBaseProject next(g_dbPath);
        QVERIFY(next.isOpen());
        QVERIFY(!next.isStale());
        QCOMPARE(sqlRows(next, "SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"1"});
    }

    void sequentialInstancesAreNotStale()
    {
        for (int i = 0; i < 3; ++i) {
            CDataBaseProject db(g_dbPath);
            QVERIFY(!db.isStale());
            QVERIFY(db.m_pQuery->exec(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (%1, 'c')")
                                          .arg(i + 1)));
        }
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"3"});
    }

    // --- the connection left open, and the rows read on its own handle ---

    // The values read are those QSqlQuery gives on the same row, for every
    // kind of value SQLite stores.
    void projectRowsReadAsAQueryDoes_data() { projectRowsPaths(); }
    void projectRowsReadAsAQueryDoes()
    {
        takeProjectRowsPath();
        const QStringList stored = {
            "0", "-5", "1099511627776", "9223372036854775807", "3.0", "2.5", "-0.0", "1e300", "NULL", "''",
            "'abc'", "' 12 '", "'2.71828'", "'\u5927\u5385 7'", "'\U0001F600'",
            "CAST(x'C328' AS TEXT)",      // no UTF-8
            "CAST(x'EFBFBE' AS TEXT)",    // a non-character
            "CAST(x'EDA080' AS TEXT)",    // a lone surrogate
            "CAST(x'610062' AS TEXT)",    // a NUL inside
            "x'00ff'", "x''"};
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("CREATE TABLE Kinds (k)")));
            for (const QString& value : stored)
                QVERIFY2(db.run(QStringLiteral("INSERT INTO Kinds (k) VALUES (%1)").arg(value)), qPrintable(value));
        }
        CDataBaseProject db(g_dbPath);
        QVariantList byQuery;
        QVERIFY(db.m_pQuery->exec(QStringLiteral("SELECT k FROM Kinds ORDER BY rowid")));
        while (db.m_pQuery->next())
            byQuery << db.m_pQuery->value(0);
        db.m_pQuery->finish();
        QCOMPARE(byQuery.size(), stored.size());
        CProjectRows rows(db, QStringLiteral("SELECT k FROM Kinds WHERE rowid > ? ORDER BY rowid"), {0});
        QVERIFY(rows.ok());
        for (int i = 0; i < stored.size(); ++i) {
            QVERIFY2(rows.next(), qPrintable(stored.at(i)));
            const QVariant v = rows.value(0);
            QVERIFY2(v.userType() == byQuery.at(i).userType(), qPrintable(stored.at(i)));
            QVERIFY2(v.isNull() == byQuery.at(i).isNull(), qPrintable(stored.at(i)));
            QVERIFY2(v == byQuery.at(i), qPrintable(stored.at(i)));
        }
        QVERIFY(!rows.next());
        QVERIFY(rows.ok());
    }

    // Statements of either path: bound values as the Qt driver binds them,
    // two of the same text at once, a failing one told and refused as a
    // query is, and none holding a lock once it ended.
    void projectRowsBindFailAndEnd_data() { projectRowsPaths(); }
    void projectRowsBindFailAndEnd()
    {
        takeProjectRowsPath();
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.run(QStringLiteral("CREATE TABLE Marks (m, n)")));
        CProjectRows insert(db, QStringLiteral("INSERT INTO Marks (m, n) VALUES (?, ?)"),
                            {QStringLiteral("text"), 7});
        QVERIFY(insert.exec());
        QVERIFY(CProjectRows(db, QStringLiteral("INSERT INTO Marks (m, n) VALUES (?, ?)"), {QString(), 2.5}).exec());
        QCOMPARE(sqlRows(db, QStringLiteral("SELECT typeof(m), m, typeof(n), n FROM Marks ORDER BY rowid")),
                 (QStringList{"text|text|integer|7", "null|NULL|real|2.5"}));

        // The same statement twice at once: each reads its own rows.
        const QString both = QStringLiteral("SELECT n FROM Marks WHERE n > ? ORDER BY rowid");
        CProjectRows outer(db, both, {0});
        QVERIFY(outer.next());
        {
            CProjectRows inner(db, both, {5});
            QVERIFY(inner.next());
            QCOMPARE(inner.value(0), QVariant(qlonglong(7)));
            QVERIFY(!inner.next());
        }
        QCOMPARE(outer.value(0), QVariant(qlonglong(7)));
        QVERIFY(outer.next());
        QCOMPARE(outer.value(0), QVariant(2.5));
        QVERIFY(!outer.next());

        // Values fewer or more than the parameters: refused, nothing written
        // (SQLite would take NULL for the missing ones).
        for (const QVariantList& values : {QVariantList{QStringLiteral("short")},
                                           QVariantList{QStringLiteral("long"), 1, 2}}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("INSERT INTO Marks .* failed")));
            CProjectRows wrong(db, QStringLiteral("INSERT INTO Marks (m, n) VALUES (?, ?)"), values);
            QVERIFY(!wrong.ok());
            QVERIFY(!wrong.exec());
        }
        QCOMPARE(sqlRows(db, QStringLiteral("SELECT COUNT(*) FROM Marks")), QStringList{"2"});

        // A statement SQLite refuses: no rows, not ok.
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("preparing SELECT nothing FROM Lost")));
            CProjectRows lost(db, QStringLiteral("SELECT nothing FROM Lost"));
            QVERIFY(!lost.ok());
            QVERIFY(!lost.next());
        }
        // A statement stopped halfway holds no lock once it ended.
        {
            CProjectRows half(db, QStringLiteral("SELECT n FROM Marks ORDER BY rowid"));
            QVERIFY(half.next());
        }
        QVERIFY(runElsewhere(g_dbPath, {QStringLiteral("PRAGMA busy_timeout = 0"),
                                        QStringLiteral("INSERT INTO Marks (m, n) VALUES ('elsewhere', 3)")}));
    }

    // An inner instance closes the connection under a statement of the
    // outer one: the outer statement is refused, as any of a stale instance.
    void projectRowsOfAStaleInstanceAreRefused_data() { projectRowsPaths(); }
    void projectRowsOfAStaleInstanceAreRefused()
    {
        takeProjectRowsPath();
        {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.run(QStringLiteral("CREATE TABLE Marks (m)")));
            QVERIFY(db.run(QStringLiteral("INSERT INTO Marks (m) VALUES (1), (2), (3)")));
        }
        CDataBaseProject outer(g_dbPath);
        CProjectRows rows(outer, QStringLiteral("SELECT m FROM Marks ORDER BY rowid"));
        QVERIFY(rows.next());
        const int refused = CDataBaseProject::refusedStatementCount();
        {
            CDataBaseProject inner(g_dbPath);
            QCOMPARE(sqlRows(inner, QStringLiteral("SELECT COUNT(*) FROM Marks")), QStringList{"3"});
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nesting rule broken")));
        QVERIFY(!rows.next());
        QVERIFY(!rows.ok());
        QCOMPARE(CDataBaseProject::refusedStatementCount(), refused + 1);
    }

    // The connection an instance leaves is taken by the next one on the same
    // file, unchanged since, and only then: whatever happened to the file meanwhile,
    // the next instance reads what is at the path now. While left, it holds
    // no lock against another program.
    void leftConnectionFollowsTheFile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<int>("taken");  // 1 the left connection, 0 a new one, -1 either
        QTest::newRow("nothing") << "nothing" << QStringList{"first"} << 1;
        // The size stays; whether the time moves depends on the file
        // system's grain. SQLite sees the write by its change counter.
        QTest::newRow("written by another program") << "written" << QStringList{"first", "elsewhere"} << -1;
        QTest::newRow("overwritten in place") << "overwritten" << QStringList{"other"} << 0;
        // Nothing read from a file no longer a database, cached pages neither.
        QTest::newRow("damaged in place") << "damaged" << QStringList{"error"} << 0;
        QTest::newRow("another file renamed over it") << "renamed" << QStringList{"other"} << 0;
        QTest::newRow("another file renamed over it while open") << "renamedOpen" << QStringList{"other"} << 0;
        QTest::newRow("deleted and made again") << "deleted" << QStringList{"other"} << 0;
        QTest::newRow("another file used between") << "another" << QStringList{"first"} << 0;
        QTest::newRow("the project closed") << "forgotten" << QStringList{"first"} << 0;
        QTest::newRow("held by another program once") << "held" << QStringList{"first"} << 0;
    }

    void leftConnectionFollowsTheFile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, read);
        QFETCH(int, taken);
        loadShippedLanguage();
        const QString project = g_dbPath;
        const QString other = m_dir->filePath(QStringLiteral("other.db"));
        for (const QString& path : {project, other}) {
            g_dbPath = path;
            CDataBaseProject db(path);
            QVERIFY(db.run(QStringLiteral("CREATE TABLE Marks (m)")));
            QVERIFY(db.run(QStringLiteral("INSERT INTO Marks (m) VALUES (?)"),
                           {path == project ? QStringLiteral("first") : QStringLiteral("other")}));
        }
        g_dbPath = project;
        if (meanwhile == QLatin1String("forgotten"))
            CDataBaseProject::keepOpenedFile(project);
        QCOMPARE(sqlRows(QStringLiteral("SELECT m FROM Marks ORDER BY rowid")), QStringList{"first"});
        const int opens = CDataBaseProject::connectionOpenCount();
        // Another program gets the file whole while the connection is left.
        QVERIFY(runElsewhere(project, {QStringLiteral("PRAGMA busy_timeout = 0"), QStringLiteral("BEGIN EXCLUSIVE"),
                                       QStringLiteral("COMMIT")}));

        Answers answers;
        if (meanwhile == QLatin1String("written")) {
            QVERIFY(runElsewhere(project, {QStringLiteral("INSERT INTO Marks (m) VALUES ('elsewhere')")}));
        } else if (meanwhile == QLatin1String("overwritten")) {
            // Another file's bytes over the project's, same inode; a size of
            // its own, so the change shows whatever the clock's grain.
            QVERIFY(runElsewhere(other, {QStringLiteral("CREATE TABLE Filler (f)"),
                                         QStringLiteral("INSERT INTO Filler (f) VALUES (zeroblob(20000))")}));
            const QByteArray bytes = bytesOf(other);
            QFile file(project);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
            file.close();
        } else if (meanwhile == QLatin1String("damaged")) {
            QFile file(project);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(file.write(QByteArray(8192, 'x')), qint64(8192));
            file.close();
        } else if (meanwhile == QLatin1String("renamed")) {
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(project).constData()) == 0);
        } else if (meanwhile == QLatin1String("renamedOpen")) {
            CDataBaseProject db(project);
            QCOMPARE(CDataBaseProject::connectionOpenCount(), opens);  // the left connection, taken
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(project).constData()) == 0);
        } else if (meanwhile == QLatin1String("deleted")) {
            const QByteArray bytes = bytesOf(other);
            QVERIFY(QFile::remove(project));
            QVERIFY(saveBytes(project, bytes));
        } else if (meanwhile == QLatin1String("another")) {
            g_dbPath = other;
            QCOMPARE(sqlRows(QStringLiteral("SELECT m FROM Marks")), QStringList{"other"});
            g_dbPath = project;
        } else if (meanwhile == QLatin1String("forgotten")) {
            CDataBaseProject::forgetOpenedFile();
        } else if (meanwhile == QLatin1String("held")) {
            {
                FileHolder holder(project);
                QVERIFY(holder.isHeld());
                CDataBaseProject db(project);
                QCOMPARE(db.getMachineType(), QString());
                QCOMPARE(db.refusal(), CDataBaseProject::Held);
            }
            QVERIFY(drainQueued());
        }
        const int before = CDataBaseProject::connectionOpenCount();
        const QStringList rows = sqlRows(QStringLiteral("SELECT m FROM Marks ORDER BY rowid"));
        if (read == QStringList{"error"})
            QVERIFY2(rows.size() == 1 && rows.first().startsWith(QLatin1String("error")), qPrintable(rows.join('/')));
        else
            QCOMPARE(rows, read);
        if (taken >= 0)
            QCOMPARE(CDataBaseProject::connectionOpenCount() == before, taken == 1);
        if (meanwhile == QLatin1String("nothing"))
            QCOMPARE(CDataBaseProject::connectionOpenCount(), opens);
        CDataBaseProject::forgetOpenedFile();
    }

    // --- the schema once per file ---

    // Later instances on the same file run no schema statements; another
    // file, a file replaced at the path, or one written by another program
    // is checked again.
    void schemaCheckedOncePerFile()
    {
        { CDataBaseProject db(g_dbPath); }
        const int first = CDataBaseProject::schemaCheckCount();
        for (int i = 0; i < 3; ++i) {
            CDataBaseProject db(g_dbPath);
            QVERIFY(db.m_pQuery->exec(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (%1, 'c')")
                                          .arg(i + 1)));
        }
        {
            // Nested instances leave the file as the program wrote it.
            CDataBaseProject outer(g_dbPath);
            QVERIFY(outer.m_pQuery->exec("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (9, 'outer')"));
            CDataBaseProject inner(g_dbPath);
        }
        QCOMPARE(CDataBaseProject::schemaCheckCount(), first);

        // Another file.
        const QString other = m_dir->filePath(QStringLiteral("other.db"));
        g_dbPath = other;
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"12"});
        QCOMPARE(CDataBaseProject::schemaCheckCount(), first + 1);
        g_dbPath = m_dir->filePath(QStringLiteral("project.db"));
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(CDataBaseProject::schemaCheckCount(), first + 2);

        // A file renamed over the project: a new file with no tables.
        const QString empty = m_dir->filePath(QStringLiteral("empty.db"));
        QVERIFY(saveBytes(empty, QByteArray()));
        QVERIFY(::rename(QFile::encodeName(empty).constData(), QFile::encodeName(g_dbPath).constData()) == 0);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"12"});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CUnlockPassword"), QStringList{"1"});

        // The file deleted: made again, with the tables.
        QVERIFY(QFile::remove(g_dbPath));
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"12"});

        // Another program drops a table: it is made again once the operator
        // was told (lostTablesToldBeforeTheyAreMade).
        QVERIFY(runElsewhere(g_dbPath, {QStringLiteral("DROP TABLE CSavedCode")}));
        Answers answers;
        QVERIFY(sqlRows("SELECT COUNT(*) FROM CSavedCode").value(0).startsWith(QLatin1String("error")));
        QVERIFY(drainQueued());
        QCOMPARE(answers.warnings(), 1);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"0"});
    }

    // Tables that a project file lost (dropped by another program, or a
    // file made without them) are not made anew before the operator is
    // told, once, which they are and what they held: at the end of the turn,
    // or in the failure message of an operation they made fail. The next
    // instance makes them, empty; a lost password table gets no default
    // row. The rest of the file stays as it was.
    void lostTablesToldBeforeTheyAreMade_data()
    {
        QTest::addColumn<QStringList>("lost");
        QTest::addColumn<bool>("bySave");  // told by the console's failed save
        QTest::newRow("the partitions") << QStringList{"CSaveProject"} << false;
        QTest::newRow("the password") << QStringList{"CUnlockPassword"} << false;
        QTest::newRow("the modes' tiles and windows") << QStringList{"CSceneData", "CMonitorData"} << false;
        QTest::newRow("every table")
            << QStringList{"CInputSignal",    "CInputSignalItem", "CSaveProject",  "CModelGroup",
                           "COutputFrames",   "CMachineType",     "CUnlockPassword", "CSavedCode",
                           "CExerciseData",   "CSceneData",       "CMonitorData",  "CPatitionData"}
            << false;
        QTest::newRow("the saved commands, told by their save") << QStringList{"CSavedCode"} << true;
    }

    void lostTablesToldBeforeTheyAreMade()
    {
        QFETCH(QStringList, lost);
        QFETCH(bool, bySave);
        loadShippedLanguage();
        soundProjectBytes(g_dbPath);
        const QStringList all = tablesOf(g_dbPath);
        QCOMPARE(all.size(), 12);
        QStringList drops;
        for (const QString& table : lost)
            drops << QStringLiteral("DROP TABLE ") + table;
        QStringList left = all;
        for (const QString& table : lost)
            left.removeAll(table);

        Answers answers;
        std::unique_ptr<CDlgDebugTool> console;
        if (bySave) {
            // The console is open before the table goes.
            console = std::make_unique<CDlgDebugTool>();
            console->show();
            QVERIFY(QTest::qWaitForWindowExposed(console.get()));
            QPushButton* save = nullptr;
            for (QPushButton* b : console->findChildren<QPushButton*>())
                if (b->text() == uiText(QStringLiteral("/save")))
                    save = b;
            QVERIFY(save);
            console->m_pCodeEdit->setText(QStringLiteral("1V2."));
            QVERIFY(runElsewhere(g_dbPath, drops));
            QTest::mouseClick(save, Qt::LeftButton);
        } else {
            QVERIFY(runElsewhere(g_dbPath, drops));
            CDataBaseProject db(g_dbPath);
            QVERIFY(!db.run(QStringLiteral("SELECT COUNT(*) FROM ") + lost.first()));
        }
        // Nothing made before the word.
        QCOMPARE(tablesOf(g_dbPath), left);
        QVERIFY(drainQueued());
        QCOMPARE(answers.warnings(), 1);
        const QString told = answers.asked.last().text;
        QVERIFY2(told.contains(QDir::toNativeSeparators(g_dbPath)), qPrintable(told));
        for (const QString& table : lost) {
            QVERIFY2(told.contains(table), qPrintable(told));
            const QString what = uiText(QStringLiteral("/msg_table_") + table.toLower());
            QVERIFY(!what.isEmpty());
            QVERIFY2(told.contains(what), qPrintable(told));
        }
        for (const QString& table : left)
            QVERIFY2(!told.contains(table + QLatin1String(" (")), qPrintable(told));
        if (bySave)
            QVERIFY2(told.contains(uiText(QStringLiteral("/msg_command_not_saved"))), qPrintable(told));
        QCOMPARE(told.contains(uiText(QStringLiteral("/msg_tables_lost_password"))), lost.contains("CUnlockPassword"));
        QVERIFY(told.contains(uiText(QStringLiteral("/msg_tables_lost_remedy"))));

        // Told: the next instance makes them, empty, and tells nothing more.
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(tablesOf(g_dbPath), all);
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"),
                 QStringList{lost.contains("CSavedCode") ? "0" : "200"});
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CUnlockPassword"),
                 QStringList{lost.contains("CUnlockPassword") ? "0" : "1"});
        QVERIFY(drainQueued());
        QCOMPARE(answers.warnings(), 1);
        // A later loss is told again.
        QVERIFY(runElsewhere(g_dbPath, {QStringLiteral("DROP TABLE ") + lost.first()}));
        { CDataBaseProject db(g_dbPath); }
        QVERIFY(!tablesOf(g_dbPath).contains(lost.first()));
        QVERIFY(drainQueued());
        QCOMPARE(answers.warnings(), 2);
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(tablesOf(g_dbPath), all);
    }

    // --- a file another program holds ---

    // The console's save while another program holds the file: the GUI
    // waits a moment, not the default five seconds per statement; the
    // operator gets one message that says why, and nothing is stored.
    void heldFileKeepsTheGuiTurning_data()
    {
        QTest::addColumn<bool>("checkedBefore");
        QTest::newRow("file checked before") << true;
        QTest::newRow("file not checked yet") << false;
    }

    void heldFileKeepsTheGuiTurning()
    {
        QFETCH(bool, checkedBefore);
        loadShippedLanguage();
        { CDataBaseProject db(g_dbPath); }
        CDlgDebugTool console;
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QPushButton* save = nullptr;
        for (QPushButton* b : console.findChildren<QPushButton*>())
            if (b->text() == uiText(QStringLiteral("/save")))
                save = b;
        QVERIFY(save);
        console.m_pCodeEdit->setText(QStringLiteral("1V2."));
        if (!checkedBefore)
            CDataBaseProject::forgetCheckedFile();

        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            return CModalSeam::Answer();
        });
        auto holder = std::make_unique<FileHolder>(g_dbPath);
        QVERIFY(holder->isHeld());
        // The GUI waits once, a moment: counted, not timed.
        const int waits = CDataBaseProject::heldWaitCount();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(drainQueued());
        QCOMPARE(CDataBaseProject::heldWaitCount(), waits + 1);
        QVERIFY(CDataBaseProject::kBusyTimeoutMs <= 500);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, CModalSeam::Warning);
        QVERIFY2(asked[0].text.contains(QLatin1String("in use by another program")), qPrintable(asked[0].text));
        QVERIFY(asked[0].text.contains(QDir::toNativeSeparators(g_dbPath)));
        QVERIFY(asked[0].text.contains(QLatin1String("could not be saved")));  // the failure is still told

        // Released: nothing was stored, and the next save goes through quietly.
        holder.reset();
        QCOMPARE(sqlRows("SELECT COUNT(*) FROM CSavedCode"), QStringList{"0"});
        asked.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(drainQueued());
        CModalSeam::setHandler({});
        QCOMPARE(asked.size(), 0);
        QCOMPARE(sqlRows("SELECT csc_SendCode FROM CSavedCode"), QStringList{"1V2."});
    }

    // Reads that fail on a held file tell the operator once, at the end of
    // the turn, however many instances the turn made.
    void heldFileToldOncePerTurn()
    {
        { CDataBaseProject db(g_dbPath); }
        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            return CModalSeam::Answer();
        });
        const int waits = CDataBaseProject::heldWaitCount();
        {
            FileHolder holder(g_dbPath);
            QVERIFY(holder.isHeld());
            for (int i = 0; i < 4; ++i) {
                CDataBaseProject db(g_dbPath);
                QCOMPARE(db.getMachineType(), QString());
                QCOMPARE(db.refusal(), CDataBaseProject::Held);
                QVERIFY(!db.isOpen());
            }
            QVERIFY(drainQueued());
        }
        CModalSeam::setHandler({});
        // Only the first instance of the turn waited for the lock.
        QCOMPARE(CDataBaseProject::heldWaitCount(), waits + 1);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].text.contains(QLatin1String("in use by another program")));
        // Released, the file answers again.
        CDataBaseProject db(g_dbPath);
        QVERIFY(db.isOpen());
        QVERIFY(db.recordMachineType(QStringLiteral("KORVA-NEX0808")));
    }

    // --- a damaged file ---

    void damagedFileIsNeverWritten_data()
    {
        QTest::addColumn<QString>("damage");
        for (const QString& damage : projectDamages())
            QTest::newRow(qPrintable(damage)) << damage;
    }

    void damagedFileIsNeverWritten()
    {
        QFETCH(QString, damage);
        const QByteArray sound = soundProjectBytes(m_dir->filePath(QStringLiteral("sound.db")));
        QVERIFY(sound.size() > 4 * 4096);
        const QByteArray bytes = damagedProjectBytes(sound, damage);
        QVERIFY(saveBytes(g_dbPath, bytes));
        QCOMPARE(CDataBaseProject::probe(g_dbPath), CDataBaseProject::Damaged);

        QList<CModalSeam::Request> asked;
        CModalSeam::setHandler([&](const CModalSeam::Request& r) {
            asked << r;
            return CModalSeam::Answer();
        });
        for (int i = 0; i < 2; ++i) {
            CDataBaseProject db(g_dbPath);
            QCOMPARE(db.refusal(), CDataBaseProject::Damaged);
            QVERIFY(!db.isOpen());
            QVERIFY(!db.recordMachineType(QStringLiteral("KORVA-NEX0808")));
            QVERIFY(!CChangoverStore::storeChangovers(db, {{1, "A", "2"}}, {}));
            QVERIFY(!db.m_pQuery->exec(QStringLiteral("INSERT INTO CSavedCode (csc_ID, csc_SendCode) VALUES (999, 'x')")));
        }
        QVERIFY(drainQueued());
        CModalSeam::setHandler({});
        QCOMPARE(bytesOf(g_dbPath), bytes);
        QCOMPARE(QDir(m_dir->path()).entryList({"project.db*"}, QDir::Files), QStringList{"project.db"});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.contains(QLatin1String("not a readable project file")), qPrintable(asked[0].text));
        QVERIFY(asked[0].text.contains(QDir::toNativeSeparators(g_dbPath)));
    }

    // The probe at start writes nothing and tells a new project from a
    // sound, a held and a damaged one.
    void probe()
    {
        QCOMPARE(CDataBaseProject::probe(g_dbPath), CDataBaseProject::Usable);  // no file yet
        QVERIFY(!QFileInfo::exists(g_dbPath));
        QVERIFY(saveBytes(g_dbPath, QByteArray()));
        QCOMPARE(CDataBaseProject::probe(g_dbPath), CDataBaseProject::Usable);  // empty: new
        { CDataBaseProject db(g_dbPath); }
        QCOMPARE(CDataBaseProject::probe(g_dbPath), CDataBaseProject::Usable);
        {
            FileHolder holder(g_dbPath);
            QCOMPARE(CDataBaseProject::probe(g_dbPath), CDataBaseProject::Held);
        }
        QCOMPARE(CDataBaseProject::probe(m_dir->path()), CDataBaseProject::Damaged);  // a folder
    }

    // --- failures ---

    void unopenableFileReported()
    {
        g_dbPath = m_dir->path();  // a folder, not a file
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be opened"));
        CDataBaseProject db(g_dbPath);
        QVERIFY(!db.isOpen());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reading the model failed"));
        QCOMPARE(db.getMachineType(), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("counting the model rows failed"));
        QVERIFY(!db.recordMachineType(QStringLiteral("KORVA-NEX3232")));
    }

    void failingStatementReported()
    {
        CDataBaseProject db(g_dbPath);
        // The model-group load names a column the table does not have.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("loading the model groups failed.*cmg_Item"));
        QVERIFY(!db.loadModelGroups());
        QVERIFY(db.m_pQuery->exec("DROP TABLE CMachineType"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recording the model failed|counting the model rows failed"));
        QVERIFY(!db.recordMachineType(QStringLiteral("KORVA-NEX3232")));
    }
};

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
