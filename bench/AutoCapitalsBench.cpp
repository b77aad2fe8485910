// The automatic capitals' rewrite of the whole text after one keystroke (a
// letter typed at the end) against one QString::toUpper() of the same text,
// in the same run, at 100, 1,000 and 10,000 characters. The rewrite reads
// the text a few times over, so the ratio should stay about the same as the
// text grows.

#include "PairedTiming.h"
#include "com/components/controls/AutoCapitals.h"

#include <QCoreApplication>

namespace {

// Sentences of typed text with the marks, single and double spaces and line
// breaks the rewrite looks for, cut to the length asked for.
QString typedText(int length)
{
    static const QString sentences = QStringLiteral(
        "call the office about the lease. then see site.com for the form!  "
        "is it due friday? ask anna.\nbuy milk, eggs and bread.\r\nx.y and e.g. more words here ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += sentences;
    text.truncate(length - 1);
    return text;
}

void BM_Keystroke(benchmark::State &state)
{
    const QLocale locale(QLocale::English);
    const QString before = typedText(int(state.range(0)));
    const QString typed = before + u'w';
    QString rewritten;
    QString upper;
    PairedTiming::compare(
        state,
        [&] {
            rewritten = AutoCapitals::rewrite(typed, typed.size(), locale).text;
            benchmark::DoNotOptimize(rewritten.constData());
        },
        [&] {
            upper = typed.toUpper();
            benchmark::DoNotOptimize(upper.constData());
        });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const int length : { 100, 1000, 10000 })
        PairedTiming::paired(benchmark::RegisterBenchmark("Keystroke", BM_Keystroke))
            ->Arg(length)
            ->Unit(benchmark::kMicrosecond);
    return PairedTiming::runBenchmarks(argc, argv,
        "ours = AutoCapitals::rewrite of the text after one keystroke; "
        "reference = one QString::toUpper() of the same text");
}
