#pragma once

// The input of the sync row targets: the first line is the table, the
// moment of the merge (ms since the epoch), the local zone and any further
// words, split by spaces; every further line is one cell, "Column" then the
// cell split by a tab, of the cloud's row, or of the device's for
// "local.Column". A cell starts with its type: "t" text, "b" blob, "i"
// integer, "r" real, anything else NULL.
#include "FuzzCheck.h"
#include "clock/Clock.h"
#include "com/utils/sync/SyncTableRules.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>

struct SyncRowInput
{
    const SyncTableRule *rule = nullptr;
    int table = 0; // in merge order
    QDateTime now;
    QStringList words; // of the first line after the zone
    QList<std::pair<QString, QVariant>> master;
    QList<std::pair<QString, QVariant>> local;
};

inline QVariant syncCellOf(const QString &cell)
{
    const QString rest = cell.mid(1);
    switch (cell.isEmpty() ? u'n' : cell.at(0).unicode()) {
    case u't':
        return rest;
    case u'b':
        return rest.toUtf8();
    case u'i':
        return rest.toLongLong();
    case u'r':
        return rest.toDouble();
    default:
        return QVariant();
    }
}

inline std::optional<SyncRowInput> readSyncRowInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    const QStringList head = lines.value(0).split(QLatin1Char(' '));
    SyncRowInput in;
    const QList<SyncTableRule> &rules = SyncTableRules::all();
    for (in.table = 0; in.table < rules.size() && rules.at(in.table).table != head.value(0);)
        ++in.table;
    if (in.table == rules.size())
        return std::nullopt;
    in.rule = &rules.at(in.table);
    // A zone of the few below: each an edge of the rules' reading of a time.
    static const QByteArray zones[] = { "UTC", "Pacific/Kiritimati", "Etc/GMT+12", "Pacific/Apia",
        "Europe/Berlin", "America/St_Johns" };
    const QByteArray zone = zones[head.value(2).toUInt() % std::size(zones)];
    static QByteArray zoneSet;
    if (zone != zoneSet) {
        Clock::setZone(zone);
        zoneSet = zone;
    }
    in.now = QDateTime::fromMSecsSinceEpoch(head.value(1).toLongLong(), Clock::zone());
    if (!in.now.isValid())
        return std::nullopt; // the merge's own clock always reads
    in.words = head.mid(3);
    for (qsizetype i = 1; i < lines.size() && i <= 100; ++i) {
        const qsizetype tab = lines.at(i).indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString column = lines.at(i).left(tab);
        const QVariant cell = syncCellOf(lines.at(i).mid(tab + 1));
        if (column.startsWith(QLatin1String("local.")))
            in.local.append({ column.mid(6), cell });
        else
            in.master.append({ column, cell });
    }
    return in;
}
