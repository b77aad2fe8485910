#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The text a note is mailed as: the names of its media files, each followed
// by "^", then an HTML rendering of its other items. Items come in display
// order as the note screen lists them (rows with their AttachmentType).
//
// Every text taken from the note is HTML-escaped inside the fixed fragments,
// so a title such as "a < b" or a pasted "<script>" stays text in the mail;
// "^" is written "&#94;" so the body reads as typed and cannot split the
// native side's fields. A media name that is not one safe base name, or that
// holds "^", is left out: the native side attaches files from the media
// folder by these names.
namespace NoteMail {

// Media file names in display order: a picture's row name without its "th_"
// prefix, the row name of a video, voice clip or file.
QStringList attachmentNames(const QVariantList &items);

// "<html><body><h2>TOVRA Note: " + title + "</h2>", one fragment per item,
// then "</body></html>".
QString html(const QString &noteTitle, const QVariantList &items);

// What Contacts::htmlEmail takes.
QString mailText(const QString &noteTitle, const QVariantList &items);

// "Wed Mar 5 2025" in English whatever the locale, in the clock's zone; ""
// for an invalid date.
QString dateText(const QDateTime &date);

// &, <, >, " and ' as entities, "^" as "&#94;"; everything else as it is.
QString escaped(const QString &text);

} // namespace NoteMail
