#include "com/components/controls/AutoCapitals.h"

namespace AutoCapitals {

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isSentenceMark(QChar c)
{
    return c == u'.' || c == u'?' || c == u'!';
}

// Upper-cases one character; with a locale, by its language's rules.
class Upper
{
public:
    explicit Upper(const QLocale *locale)
        : m_locale(locale)
        , m_dottedI(locale
              && (locale->language() == QLocale::Turkish
                  || locale->language() == QLocale::Azerbaijani))
    {
    }

    // Appends the upper case of the character (one or two code units) at `at`
    // and returns how many code units it took.
    qsizetype append(QString &out, const QString &in, qsizetype at) const
    {
        const QChar c = in.at(at);
        if (c.unicode() < 0x80) {
            // Most of what is typed: no look-up needed, but the dotted capital
            // i of some languages is not the plain one.
            if (c >= u'a' && c <= u'z' && !(m_dottedI && c == u'i'))
                out.append(QChar(c.unicode() - 0x20));
            else if (c == u'i')
                out.append(m_locale->toUpper(QString(c)));
            else
                out.append(c);
            return 1;
        }
        const qsizetype units
            = (c.isHighSurrogate() && at + 1 < in.size() && in.at(at + 1).isLowSurrogate()) ? 2 : 1;
        const char32_t code = units == 2 ? QChar::surrogateToUcs4(c, in.at(at + 1)) : c.unicode();
        const QChar::Category category = QChar::category(code);
        // Only lower and title case letters and the few others with a simple
        // mapping change; everything else is copied as it is.
        if (category != QChar::Letter_Lowercase && category != QChar::Letter_Titlecase
            && QChar::toUpper(code) == code) {
            out.append(in.constData() + at, units);
            return units;
        }
        const QString one(in.constData() + at, units);
        out.append(m_locale ? m_locale->toUpper(one) : one.toUpper());
        return units;
    }

private:
    const QLocale *m_locale;
    bool m_dottedI;
};

// One step: the output is built as the input is read, and the caret is
// carried along at the position of the input character it stood before.
class Pass
{
public:
    Pass(const QString &in, qsizetype caret)
        : m_in(in)
        , m_caret(caret)
    {
        m_out.reserve(in.size() + 4);
    }

    qsizetype size() const { return m_in.size(); }
    QChar at(qsizetype i) const { return m_in.at(i); }

    void copy(qsizetype &i)
    {
        mark(i);
        m_out.append(m_in.at(i));
        ++i;
    }

    void upper(qsizetype &i, const Upper &upper)
    {
        mark(i);
        const qsizetype units = upper.append(m_out, m_in, i);
        if (units == 2 && m_caret == i + 1)
            m_caretOut = m_out.size();
        i += units;
    }

    Result finish()
    {
        mark(m_in.size());
        if (m_caretOut < 0)
            m_caretOut = m_out.size();
        return { std::move(m_out), m_caretOut };
    }

private:
    void mark(qsizetype i)
    {
        if (i == m_caret)
            m_caretOut = m_out.size();
    }

    const QString &m_in;
    qsizetype m_caret;
    QString m_out;
    qsizetype m_caretOut = -1;
};

Result afterMarks(const QString &text, qsizetype caret, const Upper &upper)
{
    Pass pass(text, caret);
    const qsizetype n = pass.size();
    const bool oneCharacter = n == 1 || (n == 2 && text.at(0).isHighSurrogate());
    qsizetype i = 0;
    if (oneCharacter) {
        pass.upper(i, upper);
        while (i < n)
            pass.copy(i);
        return pass.finish();
    }
    while (i < n) {
        if (isSentenceMark(pass.at(i)) && i + 1 < n && !isLineBreak(pass.at(i + 1))) {
            pass.copy(i);
            pass.upper(i, upper);
        } else {
            pass.copy(i);
        }
    }
    return pass.finish();
}

Result afterLineBreaks(const QString &text, qsizetype caret, const Upper &upper)
{
    Pass pass(text, caret);
    const qsizetype n = pass.size();
    qsizetype i = 0;
    while (i < n) {
        if (i > 0 && isLineBreak(pass.at(i - 1)) && !isLineBreak(pass.at(i)))
            pass.upper(i, upper);
        else
            pass.copy(i);
    }
    return pass.finish();
}

void dropSpaceAfterShortEnd(Result &r)
{
    QString &t = r.text;
    const qsizetype n = t.size();
    if (n >= 3 && t.at(n - 1) == u' ' && t.at(n - 3) == u'.' && t.at(n - 2) != u'.') {
        t.chop(1);
        r.caret = qMin(r.caret, t.size());
    }
}

// Cutting at ". ", "! " and "? " in turn and capitalising the first character
// of each piece comes to this: the first character of the text and every one
// that follows a mark and exactly one space. Capitals never make or remove
// marks or spaces, so the three cuts see the same places in one pass.
Result afterSentences(const QString &text, qsizetype caret, const Upper &upper)
{
    Pass pass(text, caret);
    const qsizetype n = pass.size();
    qsizetype i = 0;
    while (i < n) {
        const bool starts
            = i == 0 || (i >= 2 && pass.at(i - 1) == u' ' && isSentenceMark(pass.at(i - 2)));
        if (starts)
            pass.upper(i, upper);
        else
            pass.copy(i);
    }
    return pass.finish();
}

} // namespace

Result rewrite(const QString &text, qsizetype caret, const QLocale &locale)
{
    caret = qBound<qsizetype>(0, caret, text.size());
    const Upper neutral(nullptr);
    Result r = afterMarks(text, caret, neutral);
    r = afterLineBreaks(r.text, r.caret, neutral);
    dropSpaceAfterShortEnd(r);
    return afterSentences(r.text, r.caret, Upper(&locale));
}

} // namespace AutoCapitals
