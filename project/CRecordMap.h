#ifndef CRECORDMAP_H
#define CRECORDMAP_H

#include <QList>
#include <QMap>
#include <QSet>

// The record-map operations that the models share: get, set, new and delete
// on a QMap from an identity key (a tree item, a graphics item, ...) to a
// record pointer. Written once here; the model classes forward to them. Keys are identities only and are never dereferenced.
namespace RecordMap {

// Keeps the key parameter out of template deduction, so that the map alone
// fixes the key type (a caller may pass nullptr or a derived pointer).
template <typename T>
struct Identity {
    using type = T;
};
template <typename T>
using NoDeduce = typename Identity<T>::type;

// get: the record stored under the key; null when the key has no entry.
// Adds nothing to the map (value(), never operator[]).
template <typename K, typename R>
R* get(const QMap<K, R*>& map, const NoDeduce<K>& key)
{
    return map.value(key, nullptr);
}

// set: stores the record under the key and returns the record stored there
// before (null when none). The previous record is not deleted.
template <typename K, typename R>
R* set(QMap<K, R*>& map, const NoDeduce<K>& key, R* record)
{
    R* previous = map.value(key, nullptr);
    map.insert(key, record);
    return previous;
}

// new: creates a record of the map's class with no parent (its constructor
// defaults), stores it under the key, replacing any previous entry without
// deleting it, and returns it.
template <typename K, typename R>
R* create(QMap<K, R*>& map, const NoDeduce<K>& key)
{
    R* record = new R(nullptr);
    map.insert(key, record);
    return record;
}

// Removes every entry whose record is `record`; returns how many were removed.
template <typename K, typename R>
int forget(QMap<K, R*>& map, const R* record)
{
    int removed = 0;
    for (auto it = map.begin(); it != map.end();) {
        if (it.value() == record) {
            it = map.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// Removes the key's entry and every other entry that refers to the same
// record, and returns that record (null when the key had no entry or a null
// one). The caller deletes the record after it has cleared its own tables.
template <typename K, typename R>
R* take(QMap<K, R*>& map, const NoDeduce<K>& key)
{
    auto it = map.find(key);
    if (it == map.end())
        return nullptr;
    R* record = it.value();
    map.erase(it);
    if (record)
        forget(map, record);
    return record;
}

// take for many keys at once, in one pass over the map: removes the keys'
// entries and every other entry that refers to one of their records, and
// returns those records (null ones left out), each once.
template <typename K, typename R>
QSet<R*> takeAll(QMap<K, R*>& map, const QSet<K>& keys)
{
    QSet<R*> records;
    if (keys.isEmpty())
        return records;
    for (auto it = map.begin(); it != map.end();) {
        if (keys.contains(it.key())) {
            if (it.value())
                records.insert(it.value());
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    if (records.isEmpty())
        return records;
    for (auto it = map.begin(); it != map.end();) {
        if (records.contains(it.value()))
            it = map.erase(it);
        else
            ++it;
    }
    return records;
}

// delete: when the key has an entry, removes it and every other entry that
// refers to the same record and deletes the record (through its virtual
// destructor); when the key has no entry, does nothing. Returns whether a
// record was deleted.
template <typename K, typename R>
bool destroy(QMap<K, R*>& map, const NoDeduce<K>& key)
{
    R* record = take(map, key);
    delete record;
    return record != nullptr;
}

// delete for many keys at once (takeAll, then each record deleted once).
template <typename K, typename R>
void destroyAll(QMap<K, R*>& map, const QSet<K>& keys)
{
    qDeleteAll(takeAll(map, keys));
}

// Empties the map and deletes every record it held, each once (a record
// stored under several keys is deleted a single time).
template <typename K, typename R>
void destroyAll(QMap<K, R*>& map)
{
    const QList<R*> records = map.values();
    map.clear();
    qDeleteAll(QSet<R*>(records.begin(), records.end()));
}

} // namespace RecordMap

#endif
