/*
 * Turns a note into the text for an e-mail: a list of files to attach and an HTML body. mailText()
 * runs the same items through attachmentNames(), which picks the media kinds, and html(), which
 * appends what fragment() returns for each item. fragment() chooses a builder by the row's
 * AttachmentType and gives nothing for kinds it does not know, media included. Text from the note
 * passes through escaped() before it enters the markup.
 */
#include "com/views/NoteMail.h"

#include "caret/CaretCodec.h"
#include "clock/Clock.h"
#include "com/utils/DateUtils.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/Contacts.h"

#include <QVariantMap>
#include <array>

namespace {

// Indexed by dayOfWeek() - 1, where Qt counts Monday as 1, so the list has to start on Monday. The
// names are fixed English and do not follow the system language.
constexpr std::array<const char *, 7> kWeekDays
    = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
constexpr std::array<const char *, 12> kMonths
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// A repeating item with no end is stored as ending in this year.
constexpr int kNoEndYear = 2100;
// The highest FrequencyID treated as not repeating. A row without that column reads as 0 and so
// counts as one-time too.
constexpr int kOneTime = 1;

QString text(const QVariantMap &row, const char *column)
{
    return NoteMail::escaped(row.value(QLatin1String(column)).toString());
}

// The first of the columns that holds a text.
QString firstSet(const QVariantMap &row, const char *column, const char *fallback)
{
    const QString value = row.value(QLatin1String(column)).toString();
    return NoteMail::escaped(
        value.isEmpty() ? row.value(QLatin1String(fallback)).toString() : value);
}

QString tillLine(const QVariantMap &row)
{
    if (row.value(QStringLiteral("FrequencyID")).toInt() <= kOneTime)
        return {};
    const QDateTime until = row.value(QStringLiteral("UntilDate")).toDateTime();
    // An item without a readable end is treated as one without an end.
    if (!until.isValid() || Clock::toLocal(until).date().year() == kNoEndYear)
        return {};
    return QStringLiteral("     <i> till - ") + NoteMail::dateText(until)
        + QStringLiteral("</i><br>");
}

// onPrefix must open the <i> element, because the closing tag is added here. heading goes in
// unescaped, so it has to be fixed text.
QString dated(const QVariantMap &row, const QString &heading, const QString &onPrefix)
{
    return QStringLiteral("<h4>") + heading + text(row, "EventReminderTitle")
        + QStringLiteral("</h4>") + onPrefix
        + NoteMail::escaped(
            DateUtils::GetDateTimeDetails(row.value(QStringLiteral("StartDate")).toDateTime()))
        + QStringLiteral("</i><br>") + tillLine(row);
}

QString todo(const QVariantMap &row)
{
    QString out = QStringLiteral("<h4>ToDo List: ") + text(row, "TodoTitle")
        + QStringLiteral("</h4>     <i>On - ")
        + NoteMail::dateText(row.value(QStringLiteral("StartDate")).toDateTime())
        + QStringLiteral("</i><br>");
    for (const QVariant &entry : row.value(QStringLiteral("TodoItems")).toList()) {
        const QVariantMap item = entry.toMap();
        out += item.value(QStringLiteral("Status")).toBool()
            ? QStringLiteral("     <input type ='checkbox' checked><i>")
            : QStringLiteral("     <input type ='checkbox'><i>");
        out += text(item, "ItemTitle") + QLatin1Char('(') + text(item, "ItemType")
            + QStringLiteral(")</i><br>");
    }
    return out;
}

// Inserts all three arguments as they are, so callers pass title and address already escaped.
QString link(const QString &heading, const QString &title, const QString &address)
{
    return QStringLiteral("<h4>") + heading + title + QStringLiteral("</h4>(<a> ") + address
        + QStringLiteral("</a>)");
}

QString clue(const QVariantMap &row)
{
    const QString type = row.value(QStringLiteral("RecommendationType")).toString();
    const QString title = text(row, "Title");
    const auto is = [&](const char *name) { return type == QLatin1String(name); };
    // The order of the two columns depends on the type: news prefers "Url" and falls back to
    // "BingUrl", while a related search starts with "BingUrl" and falls back to "SourceUrl".
    if (is("News"))
        return link(QStringLiteral("Related News: "), title, firstSet(row, "Url", "BingUrl"));
    if (is("RelatedSearch"))
        return link(
            QStringLiteral("Related Search: "), title, firstSet(row, "BingUrl", "SourceUrl"));
    if (is("Images"))
        return link(QStringLiteral("Related Images: "), title, text(row, "MediaUrl"));
    if (is("Videos"))
        return link(QStringLiteral("Related Videos: "), title, text(row, "MediaUrl"));
    if (is("Web"))
        return QStringLiteral("<h4>Web: ") + title + QStringLiteral("</h4><br><i>")
            + text(row, "Description") + QStringLiteral("<br></i><br>(<a> ") + text(row, "Url")
            + QStringLiteral("</a>)");
    return {};
}

QString fragment(const QVariantMap &row)
{
    const QString kind = row.value(QStringLiteral("AttachmentType")).toString();
    const auto is = [&](const char *name) { return kind == QLatin1String(name); };
    if (is("Event"))
        return dated(row, QStringLiteral("Event: "), QStringLiteral("     <i>On "));
    if (is("Reminder"))
        return dated(row, QStringLiteral("Reminder: "), QStringLiteral("    <i>On "));
    if (is("TODO"))
        return todo(row);
    if (is("QuickNote"))
        return QStringLiteral("<h4>Quick Text: </h4>     <i>") + text(row, "AttachmentTitle")
            + QStringLiteral("</i><br>");
    if (is("Weblink"))
        return link(
            QStringLiteral("WebLink: "), text(row, "FileName"), text(row, "OriginalFileName"));
    if (is("RECOMMENDATION"))
        return clue(row);
    return {};
}

} // namespace

QStringList NoteMail::attachmentNames(const QVariantList &items)
{
    QStringList names;
    for (const QVariant &item : items) {
        const QVariantMap row = item.toMap();
        const QString kind = row.value(QStringLiteral("AttachmentType")).toString();
        const QString stored = row.value(QStringLiteral("FileName")).toString();
        QString name;
        // A picture row's stored name is first mapped to its media file's name; the other media
        // kinds are attached under the stored name itself.
        if (kind == QLatin1String("PICTURE"))
            name = MediaFolder::mediaNameOf(stored);
        else if (kind == QLatin1String("VIDEO") || kind == QLatin1String("VOICE")
            || kind == QLatin1String("FILE"))
            name = stored;
        else
            continue;
        // A name holding the field separator is left out rather than escaped, since a changed name
        // would no longer match the stored file.
        if (MediaFolder::isSafeName(name) && !name.contains(CaretCodec::FieldSeparator))
            names << name;
    }
    return names;
}

QString NoteMail::html(const QString &noteTitle, const QVariantList &items)
{
    QString out = QStringLiteral("<html><body><h2>TOVRA Note: ") + escaped(noteTitle)
        + QStringLiteral("</h2>");
    for (const QVariant &item : items)
        out += fragment(item.toMap());
    return out + QStringLiteral("</body></html>");
}

QString NoteMail::mailText(const QString &noteTitle, const QVariantList &items)
{
    return Contacts::emailNoteText(attachmentNames(items), html(noteTitle, items));
}

QString NoteMail::dateText(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate day = Clock::toLocal(date).date();
    // The conversion is checked again because an invalid day has dayOfWeek() 0, and at() would
    // then throw for the index below.
    if (!day.isValid())
        return {};
    // The day has no leading zero: 3 January 2024 becomes "Wed Jan 3 2024".
    return QLatin1String(kWeekDays.at(day.dayOfWeek() - 1)) + QLatin1Char(' ')
        + QLatin1String(kMonths.at(day.month() - 1)) + QLatin1Char(' ') + QString::number(day.day())
        + QLatin1Char(' ') + QString::number(day.year());
}

QString NoteMail::escaped(const QString &text)
{
    // toHtmlEscaped() must come first, because it rewrites '&' and would otherwise turn "&#39;"
    // into "&amp;#39;". It leaves single quotes alone, so they are replaced separately: "Tom's
    // <b>" becomes "Tom&#39;s &lt;b&gt;".
    QString out = text.toHtmlEscaped();
    out.replace(u'\'', QStringLiteral("&#39;"));
    // Keeps the separator character out of the body as a raw character while a mail reader still
    // displays it.
    out.replace(CaretCodec::FieldSeparator, QStringLiteral("&#94;"));
    return out;
}
