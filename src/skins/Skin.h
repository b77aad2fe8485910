#pragma once

#include "skins/SkinTable.h"

#include <QString>

// One skin: its name (what the style sheet names) and its state table. The
// families add the painter that draws their parts from a resolved look.
class Skin
{
public:
    Skin(QString name, const SkinTable &table)
        : m_name(std::move(name))
        , m_table(table)
    {
    }
    virtual ~Skin() = default;
    Skin(const Skin &) = delete;
    Skin &operator=(const Skin &) = delete;

    const QString &name() const { return m_name; }
    const SkinTable &table() const { return m_table; }
    SkinLook look(const QString &state) const { return m_table.look(state); }

private:
    QString m_name;
    const SkinTable &m_table;
};
