#pragma once

#include <QMetaType>

// Which Qt value types the wrapper stores as they are, shared by the
// statement's binds and the results of application-defined functions so the
// two store a value alike.
namespace SqliteValueTypes {

// The value types stored as a signed 64-bit integer as they are (the
// unsigned 64-bit ones only within range).
inline bool bindsAsInteger(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace SqliteValueTypes
