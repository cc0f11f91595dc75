// SQLite opened with the first database: the library and its functions (the failures of opening a
// library are the shared table's, tested with libcurl's), and a database opened when it cannot be (an
// open failure the store reports, never a crash).
#include "store/Sqlite.h"
#include "store/SqliteLibrary.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tav;

namespace {
const QString kMissingLibrary = QStringLiteral("libsqlite3-not-installed.so.0");
} // namespace

class TestSqliteLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The process's SQLite is one that cannot be opened; the library objects below open their own.
        SetSqliteLibraryFile(kMissingLibrary);
    }

    void opensTheSystemLibrary() {
        const TSqliteLibrary lite(QString::fromLatin1(kSqliteLibraryFile));
        QVERIFY2(lite.IsLoaded(), qPrintable(lite.Error()));
        // The functions are SQLite's own: a memory database runs a statement and answers with its
        // own texts.
        sqlite3* db = nullptr;
        QCOMPARE(lite.sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(
            lite.sqlite3_exec(db, "CREATE TABLE t (a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
        QCOMPARE(lite.sqlite3_last_insert_rowid(db), sqlite3_int64(1));
        QCOMPARE(lite.sqlite3_exec(db, "SELECT missing FROM t", nullptr, nullptr, nullptr), SQLITE_ERROR);
        QCOMPARE(QByteArray(lite.sqlite3_errmsg(db)), QByteArray("no such column: missing"));
        QCOMPARE(lite.sqlite3_close_v2(db), SQLITE_OK);
    }

    // Without the process's SQLite a database cannot be opened: the same connection failure as an
    // unreadable file (the store then tells the owner and retries), saying which library is missing.
    void databaseWithoutTheLibrary() {
        QTemporaryDir folder;
        for (const auto mode : {TSqliteDb::TMode::ReadWriteCreate, TSqliteDb::TMode::ReadOnly}) {
            try {
                TSqliteDb db(folder.filePath(QStringLiteral("orders.db")), mode);
                QFAIL("a database opened without SQLite");
            } catch (const TSqliteError& e) {
                QVERIFY(e.IsConnectionFault());
                QVERIFY2(QString::fromUtf8(e.what()).startsWith(kMissingLibrary), e.what());
            }
        }
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("orders.db"))));
    }
};

QTEST_GUILESS_MAIN(TestSqliteLibrary)
#include "test_sqlite_library.moc"
