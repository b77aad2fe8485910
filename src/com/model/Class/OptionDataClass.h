#pragma once

#include "com/model/Class/EventReminderObject.h"
#include "com/model/Class/EventTimeModel.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <cstddef>

// The payload of "Tovra_Event" and its kin, and the usual data of a pushed
// screen. Texts and dates without a value are null/invalid; a list without
// rows is empty (only the social answers also say when there is no list at
// all, see resultArrUnset); a record that was not set is the record with its
// defaults.
class OptionDataClass
{
public:
    // Every answer and request on the buses is one of these, made on the
    // heap in its payload; see OptionDataClass.cpp.
    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size) noexcept;
    // Made in storage of someone else's (a QVariant's, a list's).
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept { }

    QString Action; // what is requested or what happened
    QString Mode; // in an answer, the name of the query answered
    QString Type;
    QString Option;
    QString Status;
    int isSynced = 0;
    QVariantList resultArr; // result rows (QVariantMap each) or the items chosen
    // The social answers tell "no row matched" (no list at all) from an empty
    // list: set together with an empty resultArr.
    bool resultArrUnset = false;
    QVariantList resultArrAll; // all items of a note, when a note is read back
    double totalNoteSize = 0;
    double totalScrollSize = 0;
    double noteColor = 0; // 24-bit RGB
    QString FileName;
    QString EvtRemName;
    QString EvtRemType;
    QString EvtRemTime;
    QDateTime EvtRemDate;
    QDateTime SelectedDate;
    EventTimeModel SelectedTime;
    EventReminderObject evtRemDetails;
    // TagClass entries to link to the saved item; the tag list answer carries
    // tag rows here instead (TagClass::fromVariantList reads both).
    QVariantList acTags;
    QVariantList acCon;
    QString selContextName;
    QString selContextID;
};
