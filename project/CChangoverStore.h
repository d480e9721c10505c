#ifndef CCHANGOVERSTORE_H
#define CCHANGOVERSTORE_H

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class CDataBaseProject;

// The changeovers' rows: CChangOver (cco_ID, cco_Item, cco_Type) and
// CChangOverAttribute (ccoa_ID, ccoa_Item, ccoa_Row, ccoa_Column,
// ccoa_Width, ccoa_Height, ccoa_Port, ccoa_Name, ccoa_Color, ccoa_Rx,
// ccoa_Ry, ccoa_In), on the caller's database use. The project schema does
// not list the two tables; the store makes them when they are missing. A row
// holds the values in column order.
class CChangoverStore
{
public:
    // Replaces every stored changeover by the rows, in one transaction. A row
    // of the wrong length or with an empty name, or two changeovers of one
    // name, store nothing. False, with the database unchanged, when anything
    // fails.
    static bool storeChangovers(CDataBaseProject& db, const QList<QVariantList>& changovers,
                                const QList<QVariantList>& attributes);
    // Every CChangOver row; no value when the statement fails.
    static std::optional<QList<QVariantList>> changoverRows(CDataBaseProject& db);
    // The CChangOverAttribute rows of one changeover, ccoa_Item to ccoa_In, in
    // ccoa_ID order; no value when the statement fails.
    static std::optional<QList<QVariantList>> changoverAttributeRows(CDataBaseProject& db, const QString& name);
    // Every CChangOverAttribute row in one pass, by ccoa_Item, each list in
    // ccoa_ID order; no value when the statement fails.
    static std::optional<QHash<QString, QList<QVariantList>>> changoverAttributeRowsByName(CDataBaseProject& db);
};

#endif
