/*
 * Stores and reads the wall's grid size, each call through its own CDataBaseProject on g_dbPath,
 * and reports a failed statement as false.
 */
#include "project/COutputFrameStore.h"

#include "project/CDataBaseProject.h"
#include "project/globals.h"

#include <QDebug>
#include <QSqlError>
#include <QVariant>

bool COutputFrameStore::save(int rows, int columns)
{
    CDataBaseProject db(g_dbPath);
    if (!db.m_pQuery->prepare(QStringLiteral("INSERT INTO COutputFrames (cof_ID, cof_Row, cof_Column) VALUES (?, ?, ?)")))
        return false;
    db.m_pQuery->addBindValue(1);
    db.m_pQuery->addBindValue(rows);
    db.m_pQuery->addBindValue(columns);
    if (db.m_pQuery->exec())
        return true;
    qDebug() << "Wall: the output frames could not be saved:" << db.m_pQuery->lastError().text();
    return false;
}

bool COutputFrameStore::load(int* rows, int* columns)
{
    CDataBaseProject db(g_dbPath);
    // A failed query and an empty table end alike, and the caller's rows and columns keep their
    // values, because they are assigned only after a row was fetched.
    if (!db.m_pQuery->exec(QStringLiteral("SELECT cof_ID, cof_Row, cof_Column FROM COutputFrames"))
        || !db.m_pQuery->next())
        return false;
    *rows = db.m_pQuery->value(1).toInt();
    *columns = db.m_pQuery->value(2).toInt();
    return true;
}
