/*
 * Builds requests and outcomes for the modules and makes user text fit for reply fields.
 */
#include "ServerModule.h"

#include "caret/CaretCodec.h"

ServerRequest ServerRequest::of(const QString &install, const QString &call, const QString &text)
{
    ServerRequest r;
    r.install = install;
    r.call = call;
    r.text = text;
    r.fields = CaretCodec::split(text);
    return r;
}

QString ServerRequest::verb() const
{
    if (call == QLatin1String("SendMessage"))
        return field(8);
    return field(0);
}

// The bounds check lets handlers ask for a field that a short request lacks, as verb() does with
// index 8.
QString ServerRequest::field(qsizetype i) const
{
    return i >= 0 && i < fields.size() ? fields.at(i) : QString();
}

ServerOutcome ServerOutcome::replyWith(const QString &text, const QJsonArray &rows)
{
    ServerOutcome o;
    o.reply = text;
    o.rows = rows;
    return o;
}

ServerOutcome ServerOutcome::error(const QString &text)
{
    ServerOutcome o;
    o.reply = text;
    o.rollback = true;
    return o;
}

namespace ServerText {

QString field(const QString &userText, const QStringList &wordsTestedEarlier)
{
    QString out = CaretCodec::userField(userText);
    for (const QString &word : wordsTestedEarlier) {
        // A one-letter word cannot be split: the joiner would land after it and leave it intact.
        if (word.size() < 2)
            continue;
        // "ERROR" becomes "E", the invisible joiner, then "RROR", which looks the same but no
        // longer matches. The search is case-sensitive.
        const QString broken = word.left(1) + QChar(0x2060) + word.mid(1);
        out.replace(word, broken);
    }
    return out;
}

} // namespace ServerText
